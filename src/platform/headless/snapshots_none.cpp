// PNG snapshots in a build without libpng (the Windows build: Debian has no
// libpng for mingw-w64): the headless run reports frames and hashes only,
// and a PNG asked for fails with this reason.
#include "platform/headless/snapshots.h"

namespace qor {

bool write_png(const std::string& path, const uint32_t*, std::string* error) {
    *error = path + ": PNG snapshots are not built into the Windows program; use the Linux qor";
    return false;
}

bool write_png_picture(const std::string& path, const uint32_t*, int32_t, int32_t, int,
                       std::string* error) {
    *error = path + ": PNG pictures are not built into the Windows program; use the Linux qor";
    return false;
}

} // namespace qor
