// The web platform's pieces that the viewer's controls (web_viewer.cpp)
// build on: the table, its messages, the picture shown at once, and the
// page's clock with the wait for the start click taken out.
#pragma once

#include "platform/web/web_platform.h"

#include <cstdint>

namespace qor {

const Platform* web_screen();
bool web_take_message(WindowMessage* message);
// Shows the 64000 words 0x00RRGGBB now, as picture number `picture` (the
// page keys frame hashes by it). The loading picture waits for the start.
void web_show_picture(const uint32_t* pixels, int64_t picture);
// performance.now() in us, less the time the loading picture waited for the
// click, so the player's time stands still until the demo starts.
int64_t web_now_us();
void web_wait_until_us(int64_t us);

} // namespace qor
