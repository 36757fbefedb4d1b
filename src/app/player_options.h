// The command line's choices for the player on the demo's clock
// (shell/player.h), the same on every platform that shows the demo, and
// what the user is warned of before it plays.
#pragma once

#include "app/options.h"
#include "shell/player.h"

#include <string>

namespace qor {

PlayerOptions player_options_of(const Options& options);

// The warning to give before the demo plays with these options, one line
// starting "qor: warning: " and ending in '\n'; "" for none. A demo clock
// other than DEMO_FPS is warned of: the parts counted in frames then last
// longer or shorter than the music's.
std::string player_warning(const Options& options);

} // namespace qor
