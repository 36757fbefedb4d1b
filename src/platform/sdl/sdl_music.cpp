#include "platform/sdl/sdl_music.h"

#include "core/data_file.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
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

// Fades out what plays and waits for the fade, so that a stop right before
// closing the device is heard as a fade too.
void fade_out() {
    if (!Mix_PlayingMusic()) return;
    if (Mix_PausedMusic()) {
        Mix_HaltMusic(); // silent already
        return;
    }
    Mix_FadeOutMusic(STOP_FADE_MS);
    for (int waited = 0; Mix_PlayingMusic() && waited < 4 * STOP_FADE_MS; waited += 5) SDL_Delay(5);
    Mix_HaltMusic();
    // The fade's last samples are still in the device's buffer and the
    // server's: they are heard before anything closes the device, within a
    // bound.
    SDL_Delay(Uint32(std::min<int64_t>(DRAIN_LIMIT_MS, sdl_music_latency_us() / 1000 + 40)));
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
}

int64_t sdl_music_latency_us() {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!device_open || !Mix_QuerySpec(&frequency, &format, &channels) || frequency <= 0) return 0;
    return int64_t(OUTPUT_BUFFER_FRAMES) * 1000000 / frequency;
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
    if (playing) Mix_ResumeMusic();
}

void sdl_player_delete(MusicPlayer handle) {
    Player* player = player_of(handle);
    if (!player) return;
    if (player->audio_open) {
        fade_out();
        device_open = false;
        Mix_FreeMusic(player->music);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    delete player;
}

} // namespace qor
