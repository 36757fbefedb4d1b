// The web platform: the demo in a browser page, compiled by Emscripten.
//
// The picture goes into the page's canvas, shaped and filtered like the
// desktop player's (picture_layout); window messages come from the page
// (Escape, closing the tab); the clock is performance.now(); sleeps and the
// wait for each frame hand control back to the browser (Asyncify), so the
// shell's blocking loop runs unchanged; the page's <audio> element plays the
// soundtrack. page.js is the other half: every qor_page_* call lands there.
#pragma once

#include "platform/common/player_settings.h"
#include "shell/platform.h"

#include <cstdint>

namespace qor {

struct WebSettings {
    // Picture shape and filter. player.fps paces the frames when
    // follow_display is false (0: as fast as the browser gives control back).
    PlayerSettings player;
    bool follow_display = true; // one presented frame per animation frame of the display
    // Above 0: the clock is virtual, as in the headless run: after n
    // presentations it reads floor(n * 1000 / virtual_fps) ms plus every
    // millisecond the program asked to sleep, and frames follow each other
    // as fast as the browser allows. The page then shows exactly the
    // headless run's frames.
    int32_t virtual_fps = 0;
};

const Platform* web_platform_open(const WebSettings& settings);

} // namespace qor
