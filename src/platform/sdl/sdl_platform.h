// The SDL2 platform: a real window (full screen by default) and the
// soundtrack through SDL2_mixer.
#pragma once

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
PlayerHost sdl_player_host();

} // namespace qor
