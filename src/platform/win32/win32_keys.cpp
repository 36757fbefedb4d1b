// The viewer's keys in the window procedure: the player's controls
// (shell/player.h) and F for full screen; Escape and Alt+Enter are the
// window's own (win32_video.cpp). Keys with Ctrl or Alt held are left to
// Windows; a held key repeats only for ',' and '.', which step on frame by
// frame.
#include "platform/win32/win32_internal.h"

#include "shell/player.h"

namespace qor {

namespace {

bool modifier_held() {
    return (GetKeyState(VK_CONTROL) | GetKeyState(VK_MENU) | GetKeyState(VK_LWIN) |
            GetKeyState(VK_RWIN)) &
           0x8000;
}

// The player's control for a virtual-key code; false for any other key.
bool player_control(WPARAM key, bool repeated) {
    if (repeated && key != VK_OEM_COMMA && key != VK_OEM_PERIOD) return false;
    if (key >= '0' && key <= '9') {
        player_key(PlayerKey::Percent, int32_t(key - '0'));
        return true;
    }
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
        player_key(PlayerKey::Percent, int32_t(key - VK_NUMPAD0));
        return true;
    }
    struct Control {
        WPARAM code;
        PlayerKey key;
    };
    static constexpr Control controls[] = {
        {VK_SPACE, PlayerKey::PauseResume},
        {VK_LEFT, PlayerKey::Back},
        {VK_RIGHT, PlayerKey::Forward},
        {VK_PRIOR, PlayerKey::PreviousChapter},
        {VK_NEXT, PlayerKey::NextChapter},
        {VK_HOME, PlayerKey::Restart},
        {VK_END, PlayerKey::LastChapter},
        {VK_OEM_COMMA, PlayerKey::FrameBack},
        {VK_OEM_PERIOD, PlayerKey::FrameForward},
        {'H', PlayerKey::Help},
        {VK_F1, PlayerKey::Help},
    };
    for (const Control& c : controls)
        if (c.code == key) {
            player_key(c.key);
            return true;
        }
    return false;
}

} // namespace

bool win32_viewer_key(HWND, WPARAM key, LPARAM flags) {
    constexpr LPARAM REPEATED = LPARAM(1) << 30;
    const bool repeated = (flags & REPEATED) != 0;
    if (modifier_held()) return false;
    if (key == 'F') {
        if (!repeated) win32_toggle_fullscreen();
        return true;
    }
    return player_control(key, repeated);
}

} // namespace qor
