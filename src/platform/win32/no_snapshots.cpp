// PNG snapshots in the Windows build: there is no libpng for mingw-w64 in
// Debian, so the headless run of qor.exe reports frames and hashes only and
// refuses --snapshots with this reason.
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
