#include "platform/sdl/sdl_platform.h"

namespace qor {

const Platform* sdl_platform_open(const SdlSettings&, std::string* error) {
    *error = "this build has no display support yet";
    return nullptr;
}

void sdl_platform_close() {}

} // namespace qor
