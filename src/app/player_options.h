// The command line's choices for the player on the demo's clock
// (shell/player.h), the same on every platform that shows the demo.
#pragma once

#include "app/options.h"
#include "shell/player.h"

namespace qor {

PlayerOptions player_options_of(const Options& options);

} // namespace qor
