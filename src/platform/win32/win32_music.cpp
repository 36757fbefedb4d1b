// The soundtrack through the Media Control Interface: the mpegvideo device
// plays MP3 with the decoders Windows itself has. Message 7 opens the file
// under an alias of its own, 3 plays it from the start, 5 stops it, and
// player_delete closes it. No device or an unplayable file: a warning on
// stderr and silence; the frames go on.
#include "platform/win32/win32_internal.h"

#include "core/data_file.h"

#include <cstdio>
#include <string>

namespace qor {

namespace {

struct Player {
    std::string alias; // empty: no file open
};

int32_t players_made = 0; // gives each player its own alias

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
        if (mci("open \"" + path + "\" type mpegvideo alias " + alias, what.c_str()))
            player->alias = alias;
        break;
    }
    case PLAYER_PLAY:
        if (!player->alias.empty())
            mci("play " + player->alias + " from 0", "cannot play the music");
        break;
    case PLAYER_STOP:
        if (!player->alias.empty()) mci("stop " + player->alias, nullptr);
        break;
    default:
        break;
    }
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
