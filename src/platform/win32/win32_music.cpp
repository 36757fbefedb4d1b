// The soundtrack through the Media Control Interface: the mpegvideo device
// plays MP3 with the decoders Windows itself has. Message 7 opens the file
// under an alias of its own, 3 plays it from the start, 5 stops it, and
// player_delete closes it. The player on the demo's clock (shell/player.h)
// moves it instead with win32_music_at: MCI's seek and play from, in
// milliseconds, the finest time format the mpegvideo device has; after each
// play from, MCI's position read against the performance counter tells how
// late the device started it (platform/common/start_delay.h), which the
// pictures wait. No device or an unplayable file: a warning on stderr and
// silence; the frames go on.
#include "platform/win32/win32_internal.h"

#include "core/data_file.h"
#include "platform/common/start_delay.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qor {

namespace {

struct Player {
    std::string alias;     // empty: no file open
    int64_t length_ms = 0; // the file's length; 0: MCI did not say
    StartDelay start;      // of the last play from
};

int32_t players_made = 0; // gives each player its own alias
// The player whose last play from is still being timed; null: none.
Player* timed = nullptr;
// The delay of the last play from that was timed, in us (0 before any):
// what the pictures wait while no play is being timed.
int64_t last_delay_us = 0;

Player* player_of(MusicPlayer handle) {
    return reinterpret_cast<Player*>(handle);
}

// Sends one MCI command string; on failure warns with MCI's own reason.
bool mci(const std::string& command, const char* what, std::string* reply = nullptr) {
    char answer[256] = "";
    const MCIERROR error = mciSendStringA(command.c_str(), answer, sizeof answer, nullptr);
    if (error == 0) {
        if (reply) *reply = answer;
        return true;
    }
    if (what) {
        char reason[256] = "";
        if (!mciGetErrorStringA(error, reason, sizeof reason))
            std::snprintf(reason, sizeof reason, "MCI error %lu",
                          static_cast<unsigned long>(error));
        std::fprintf(stderr, "qor: warning: %s (%s); playing without music\n", what, reason);
    }
    return false;
}

void close_file(Player* player) {
    if (timed == player) timed = nullptr;
    if (player->alias.empty()) return;
    mci("close " + player->alias, nullptr);
    player->alias.clear();
}

} // namespace

void win32_player_new(MusicPlayer* handle, void*) {
    *handle = reinterpret_cast<MusicPlayer>(new Player);
}

void win32_control_message_send(MusicPlayer handle, int32_t message, const char* argument) {
    Player* player = player_of(handle);
    if (!player) return;
    switch (message) {
    case PLAYER_OPEN_FILE: {
        close_file(player);
        if (!argument) break;
        const std::string path = native_path(argument);
        // MCI reads the quoted path as it stands; a quote inside it would end
        // the name and let the rest be read as further keywords.
        if (path.find('"') != std::string::npos) {
            std::fprintf(stderr, "qor: warning: %s: a quote in the path; playing without music\n",
                         path.c_str());
            break;
        }
        const std::string alias = "qor_music_" + std::to_string(++players_made);
        const std::string what = "cannot open " + path;
        if (!mci("open \"" + path + "\" type mpegvideo alias " + alias, what.c_str())) break;
        player->alias = alias;
        std::string length;
        mci("set " + alias + " time format milliseconds", nullptr);
        if (mci("status " + alias + " length", nullptr, &length))
            player->length_ms = std::strtoll(length.c_str(), nullptr, 10);
        break;
    }
    case PLAYER_PLAY:
        if (!player->alias.empty())
            mci("play " + player->alias + " from 0", "cannot play the music");
        break;
    case PLAYER_STOP:
        if (timed == player) timed = nullptr; // stopped, it will not move
        if (!player->alias.empty()) mci("stop " + player->alias, nullptr);
        break;
    default:
        break;
    }
}

void win32_music_at(MusicPlayer handle, int64_t position, int64_t units_per_second, bool playing) {
    Player* player = player_of(handle);
    if (!player || player->alias.empty() || units_per_second <= 0) return;
    // To the nearest millisecond.
    const int64_t ms =
        position < 0 ? -1 : (position * 1000 + units_per_second / 2) / units_per_second;
    if (timed == player) timed = nullptr;
    if (ms < 0 || (player->length_ms > 0 && ms >= player->length_ms)) {
        mci("stop " + player->alias, nullptr);
        return;
    }
    const std::string at = std::to_string(ms);
    if (playing) {
        const int64_t asked_us = clock_microseconds();
        if (!mci("play " + player->alias + " from " + at, "cannot play the music")) return;
        player->start = start_delay_asked(asked_us, ms * 1000);
        timed = player;
        win32_music_latency_us(); // where it stands right after the ask
    } else if (mci("pause " + player->alias, nullptr))
        // Held there; Wine's device knows no seek, and the next play names
        // its place anyway.
        mci("seek " + player->alias + " to " + at, nullptr);
}

int64_t win32_music_position_ms(MusicPlayer handle) {
    Player* player = player_of(handle);
    std::string position;
    if (!player || player->alias.empty() ||
        !mci("status " + player->alias + " position", nullptr, &position))
        return -1;
    return std::strtoll(position.c_str(), nullptr, 10);
}

int64_t win32_music_latency_us() {
    if (!timed) return last_delay_us;
    StartDelay* start = &timed->start;
    // One reading, stamped halfway through MCI's answer (a fraction of a
    // ms); the player asks again while the delay is unknown.
    const int64_t before = clock_microseconds();
    const int64_t position_ms = win32_music_position_ms(reinterpret_cast<MusicPlayer>(timed));
    const int64_t read_at = before + (clock_microseconds() - before) / 2;
    const int64_t delay =
        start_delay_read(start, read_at, position_ms < 0 ? -1 : position_ms * 1000);
    if (delay >= 0) {
        last_delay_us = delay;
        timed = nullptr;
        return delay;
    }
    if (!start->given_up) return -1;
    timed = nullptr; // the device does not move: the last delay known stands
    return last_delay_us;
}

void win32_player_delete(MusicPlayer handle) {
    Player* player = player_of(handle);
    if (!player) return;
    close_file(player);
    delete player;
}

std::string win32_music_mode(MusicPlayer handle) {
    Player* player = player_of(handle);
    std::string mode;
    if (!player || player->alias.empty()) return mode;
    mci("status " + player->alias + " mode", nullptr, &mode);
    return mode;
}

} // namespace qor
