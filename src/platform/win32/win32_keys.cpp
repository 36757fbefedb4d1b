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
    switch (key) {
    case VK_SPACE:
        player_key(PlayerKey::PauseResume);
        return true;
    case VK_LEFT:
        player_key(PlayerKey::Back);
        return true;
    case VK_RIGHT:
        player_key(PlayerKey::Forward);
        return true;
    case VK_PRIOR:
        player_key(PlayerKey::PreviousChapter);
        return true;
    case VK_NEXT:
        player_key(PlayerKey::NextChapter);
        return true;
    case VK_HOME:
        player_key(PlayerKey::Restart);
        return true;
    case VK_END:
        player_key(PlayerKey::LastChapter);
        return true;
    case VK_OEM_COMMA:
        player_key(PlayerKey::FrameBack);
        return true;
    case VK_OEM_PERIOD:
        player_key(PlayerKey::FrameForward);
        return true;
    case 'H':
    case VK_F1:
        player_key(PlayerKey::Help);
        return true;
    default:
        return false;
    }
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
