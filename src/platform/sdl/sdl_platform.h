// The SDL2 platform: a real window (full screen by default) and the
// soundtrack through SDL2_mixer.
#pragma once

#include "app/options.h"
#include "platform/common/player_settings.h"
#include "shell/platform.h"
#include "shell/player.h"

#include <cstdint>
#include <string>

namespace qor {

// Opens the video (and, if it can, the audio) subsystem. Returns null and a
// reason in *error when there is no display to play on.
const Platform* sdl_platform_open(const PlayerSettings& settings, std::string* error);
void sdl_platform_close();
// What the player on the demo's clock needs of the platform opened above.
// The table's presentation then shows each picture at once: the player
// keeps the pictures' times, and the table's own pacing would wait for its
// own schedule on top (up to a frame at 30 a second).
PlayerHost sdl_player_host();

// The demo played on SDL with the options' settings, from opening the
// platform to closing it; the exit status (1 with a message on standard
// error when there is no display).
int sdl_play(const Options& options);

} // namespace qor
