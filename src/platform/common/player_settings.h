// What the user chose for a platform that shows the demo on a screen (SDL,
// Win32, the web page): the picture's shape and filter, full screen or a
// window, and the frame rate. The same command-line options set it on every
// platform.
#pragma once

#include "shell/frame_pacer.h"

#include <cstdint>

namespace qor {

enum class Aspect { Crt4x3, Square16x10 }; // shape of the shown picture
enum class ScaleFilter { Auto, Nearest, Sharp, Linear };

struct PlayerSettings {
    bool fullscreen = true;
    int32_t window_scale = 0; // whole-number scale of the window; 0: the largest that fits
    Aspect aspect = Aspect::Crt4x3;
    ScaleFilter filter = ScaleFilter::Auto;
    int32_t fps = DEMO_FPS;      // presentations per second; 0: every frame, unthrottled
    int32_t demo_fps = DEMO_FPS; // the demo's own clock, frames per second
    bool overlay = true;         // time, chapter and pause shown over the picture after a key
};

} // namespace qor
