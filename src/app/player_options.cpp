/*
 * Copies the parsed options into the player's record and words the warning about an unusual demo
 * clock.
 */
#include "app/player_options.h"

namespace qor {

PlayerOptions player_options_of(const Options& o) {
    PlayerOptions play;
    play.fps = o.fps;
    play.demo_fps = o.demo_fps;
    // Time and chapter pass on unresolved, with -1 for whichever is not set.
    play.start_ms = o.start.ms;
    play.start_chapter = o.start.chapter;
    play.loop = o.loop;
    play.overlay = o.player.overlay;
    play.av_offset_ms = o.av_offset_ms;
    return play;
}

std::string player_warning(const Options& o) {
    if (o.demo_fps == DEMO_FPS) return "";
    return "qor: warning: the demo runs at " + std::to_string(o.demo_fps) +
           " frames a second, not the " + std::to_string(DEMO_FPS) +
           " its music was made for; its parts counted in frames leave the music\n";
}

} // namespace qor
