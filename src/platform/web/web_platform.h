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
#include "shell/player.h"

#include <cstdint>

namespace qor {

struct WebSettings {
    // Picture shape and filter, and player.fps: frames paced to that rate as
    // the frame pacer does for every player (the same frames as a headless
    // run at that rate), each shown at an animation frame of the display;
    // 0: one frame per animation frame, on the wall clock.
    PlayerSettings player;
    // Above 0: the headless run's virtual clock at virtual_fps, frames as fast
    // as the browser allows, each one shown: after n presentations the clock
    // reads floor(n * 1000 / virtual_fps) ms plus every millisecond the
    // program asked to sleep, so the page shows the headless run's frames.
    int32_t virtual_fps = 0;
};

const Platform* web_platform_open(const WebSettings& settings);

// The player on the demo's clock in the page (shell/player.h), on the
// real clock: the page's keys, seek bar, address, hidden tab and media keys
// reach it (web_viewer.cpp). After web_platform_open.
PlayerHost web_player_host();

} // namespace qor
