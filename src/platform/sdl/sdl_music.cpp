#include "platform/sdl/sdl_music.h"

#include "core/data_file.h"
#include "platform/sdl/pulse_latency.h"
#include "platform/sdl/sdl_clock.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace qor {

namespace {

struct Player {
    bool audio_open = false;
    Mix_Music* music = nullptr;
};

Player* player_of(MusicPlayer handle) {
    return reinterpret_cast<Player*>(handle);
}

// The stop fades the music out over this long instead of cutting it off.
constexpr int STOP_FADE_MS = 150;
// The device's buffer, in sample frames: what it holds is heard after the
// mixer has filled it.
constexpr int OUTPUT_BUFFER_FRAMES = 2048;
// After the fade, the buffer and the sound server's own delay still play;
// the device closes this much later at most.
constexpr int DRAIN_LIMIT_MS = 250;
bool device_open = false; // for sdl_music_latency_us
// The sound server's own latency after the mixer's buffers, in us, as the
// server reports it (PulseAudio); 0 where it does not say.
int64_t server_latency_us = 0;
// How long the player start waits at most for the server to say.
constexpr int32_t SERVER_ASK_LIMIT_MS = 200;

void warn_silent(const char* what, const char* why) {
    std::fprintf(stderr, "qor: warning: %s (%s); playing without music\n", what, why);
}

// ALSA, which SDL loads when it looks for a device, prints its own errors
// on stderr by default (eight lines when there is no sound card); the one
// warning above says what matters. The handler is set in the process's
// libasound, which SDL then finds already loaded.
extern "C" void quiet_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(ErrorHandler);
    static void* alsa = SDL_LoadObject("libasound.so.2");
    if (!alsa) return;
    const auto set =
        reinterpret_cast<SetHandler>(SDL_LoadFunction(alsa, "snd_lib_error_set_handler"));
    if (set) set(quiet_alsa_error);
}

// The stop's fade, applied to every sample of the mix (an effect on the
// whole output, before a post-mix callback sees it): SDL_mixer's own
// fade sets the volume once per device buffer (46 ms), which over 150 ms is
// one 7 dB step and then a cut to silence. Here the gain falls by 60 dB
// evenly in dB over STOP_FADE_MS, then stays 0. fade_left counts the sample
// frames still to fade; -1: no fade.
std::atomic<int> fade_left{-1};
int fade_frames = 1;
int fade_channels = 2;

// When the music was last asked to play (sdl_music_at's call), when it
// started (right after the mixer's resume returned) and when the mixer next
// took samples, on the clock of clock_now_us, in us; -1: never. The mixer
// holds its lock while it mixes and while it resumes, so a mix that stamps
// after `started_us` began after the resume and has the music in it.
int64_t asked_us = -1;
std::atomic<int64_t> started_us{-1};
std::atomic<int64_t> mixed_us{-1};

void output_effect(int, void* stream, int length, void*) {
    const int64_t started = started_us.load();
    if (started >= 0 && mixed_us.load() < started) {
        const int64_t now = clock_now_us();
        if (now > started) mixed_us.store(now);
    }
    int left = fade_left.load();
    if (left < 0) return;
    Sint16* samples = static_cast<Sint16*>(stream);
    const int frames = length / int(sizeof(Sint16)) / fade_channels;
    for (int i = 0; i < frames; ++i) {
        const float gain =
            left > 0 ? std::pow(10.0f, -3.0f * float(fade_frames - left) / float(fade_frames)) : 0;
        for (int c = 0; c < fade_channels; ++c) {
            Sint16& sample = samples[i * fade_channels + c];
            sample = Sint16(float(sample) * gain);
        }
        if (left > 0) --left;
    }
    fade_left.store(left);
}

// Fades out what plays and waits until the fade has been heard, so that a
// stop right before closing the device is heard as a fade too.
void fade_out() {
    if (!Mix_PlayingMusic()) return;
    if (Mix_PausedMusic()) {
        Mix_HaltMusic(); // silent already
        return;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels) || format != AUDIO_S16SYS) {
        Mix_HaltMusic();
        return;
    }
    fade_channels = channels;
    fade_frames = std::max(1, frequency * STOP_FADE_MS / 1000);
    fade_left.store(fade_frames);
    for (int waited = 0; fade_left.load() > 0 && waited < 4 * STOP_FADE_MS; waited += 5)
        SDL_Delay(5);
    // The fade's last samples are still in the device's buffer and the
    // server's: they are heard before anything closes the device, within a
    // bound.
    const int buffer_ms = OUTPUT_BUFFER_FRAMES * 1000 / frequency;
    SDL_Delay(Uint32(std::min(DRAIN_LIMIT_MS, buffer_ms + 40)));
    Mix_HaltMusic();
}

} // namespace

void sdl_player_new(MusicPlayer* handle, void*) {
    Player* player = new Player;
    *handle = reinterpret_cast<MusicPlayer>(player);
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        warn_silent("no audio device", SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, OUTPUT_BUFFER_FRAMES) != 0) {
        warn_silent("cannot open the audio device", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    player->audio_open = true;
    device_open = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    server_latency_us = 0;
    if (driver && std::string(driver) == "pulseaudio")
        server_latency_us = std::max<int64_t>(0, pulse_sink_latency_us(SERVER_ASK_LIMIT_MS));
    Mix_RegisterEffect(MIX_CHANNEL_POST, output_effect, nullptr, nullptr);
}

int64_t sdl_music_latency_us() {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!device_open || !Mix_QuerySpec(&frequency, &format, &channels) || frequency <= 0) return 0;
    const int64_t started = started_us.load(), mixed = mixed_us.load();
    // Before any music: a start is mixed at the device's next request, on
    // average half a buffer later.
    if (started < 0)
        return int64_t(OUTPUT_BUFFER_FRAMES) / 2 * 1000000 / frequency + server_latency_us;
    if (mixed < started) return -1;
    // The server asks for a buffer when it has played the last: what the
    // mixer takes is heard after the sink's own latency.
    return mixed - asked_us + server_latency_us;
}

void sdl_control_message_send(MusicPlayer handle, int32_t message, const char* argument) {
    Player* player = player_of(handle);
    if (!player || !player->audio_open) return;
    switch (message) {
    case PLAYER_OPEN_FILE: {
        Mix_FreeMusic(player->music);
        player->music = nullptr;
        if (!argument) break;
        const std::string path = native_path(argument);
        // A named pipe would block the load forever and a device such as
        // /dev/zero never ends: only a regular file (or none, which the
        // mixer reports) is handed on.
        std::error_code ec;
        const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
        if (!ec && type != std::filesystem::file_type::regular) {
            warn_silent(path.c_str(), "not a regular file");
            break;
        }
        player->music = Mix_LoadMUS(path.c_str());
        if (!player->music) warn_silent(path.c_str(), Mix_GetError());
        break;
    }
    case PLAYER_PLAY:
        fade_left.store(-1);
        if (player->music) Mix_PlayMusic(player->music, 1); // once, no loop
        break;
    case PLAYER_STOP:
        fade_out();
        break;
    default:
        break;
    }
}

void sdl_music_at(MusicPlayer handle, int64_t position, int64_t units_per_second, bool playing) {
    Player* player = player_of(handle);
    if (!player || !player->audio_open || !player->music) return;
    const int64_t asked = clock_now_us();
    fade_left.store(-1);
    if (position < 0) {
        Mix_HaltMusic();
        return;
    }
    if (!Mix_PlayingMusic()) {
        // Started held, so that nothing of the file's start is heard first.
        Mix_PlayMusic(player->music, 1);
        Mix_PauseMusic();
    } else if (!Mix_PausedMusic()) {
        Mix_PauseMusic();
    }
    if (position > 0)
        Mix_SetMusicPosition(double(position) / double(units_per_second));
    else
        Mix_RewindMusic();
    if (!playing) return;
    Mix_ResumeMusic();
    asked_us = asked;
    started_us.store(clock_now_us());
}

void sdl_player_delete(MusicPlayer handle) {
    Player* player = player_of(handle);
    if (!player) return;
    if (player->audio_open) {
        fade_out();
        device_open = false;
        Mix_UnregisterEffect(MIX_CHANNEL_POST, output_effect);
        Mix_FreeMusic(player->music);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    delete player;
}

} // namespace qor
