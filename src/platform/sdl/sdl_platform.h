// The SDL2 platform: a real window (full screen by default) and the
// soundtrack through SDL2_mixer.
#pragma once

#include "shell/platform.h"

#include <cstdint>
#include <string>

namespace qor {

enum class Aspect { Crt4x3, Square16x10 }; // shape of the shown picture
enum class ScaleFilter { Auto, Nearest, Sharp, Linear };

struct SdlSettings {
    bool fullscreen = true;
    int32_t window_scale = 0; // whole-number scale of the window; 0: the largest that fits
    Aspect aspect = Aspect::Crt4x3;
    ScaleFilter filter = ScaleFilter::Auto;
    int32_t fps = 60; // frame slots per second; 0: unthrottled
};

// Opens the video (and, if it can, the audio) subsystem. Returns null and a
// reason in *error when there is no display to play on.
const Platform* sdl_platform_open(const SdlSettings& settings, std::string* error);
void sdl_platform_close();

} // namespace qor
