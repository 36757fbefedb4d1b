// The music player on SDL2_mixer: the three player operations of the
// platform table. Messages: PLAYER_OPEN_FILE (7) takes the file named by the
// demo's path ("data\zik\east.mp3"), PLAYER_PLAY (3) plays it once,
// PLAYER_STOP (5) fades it out over 150 ms and returns once it is silent
// (every stop, so the end is never cut off while loud). Without an audio device or a loadable file
// the player warns once on standard error and stays silent.
#pragma once

#include "shell/platform.h"

namespace qor {

void sdl_player_new(MusicPlayer* player, void* instance);
void sdl_control_message_send(MusicPlayer player, int32_t message, const char* argument);
void sdl_player_delete(MusicPlayer player);
// The player's music (PlayerHost::music_at): the file at position /
// units_per_second s, playing or paused there, re-cued with the mixer's
// position call; a negative position halts it.
void sdl_music_at(MusicPlayer player, int64_t position, int64_t units_per_second, bool playing);
// PlayerHost::output_latency_us: after a sdl_music_at that plays, from its
// call to the mixer's first take of the music, in us (-1 until it has
// taken it); before any, half the device's buffer (the average wait for
// its next take); either plus the sound server's reported sink latency
// (PulseAudio, asked once at the device's opening); 0 without a device.
int64_t sdl_music_latency_us();

} // namespace qor
