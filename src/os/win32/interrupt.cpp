// Interruption on Windows: the console's events, which the system delivers
// on a thread of its own. Ctrl+C is SIGINT, Ctrl+Break SIGBREAK, and the
// console closing, a log-off or a shutdown SIGTERM. For those last three the
// system ends the process as soon as the handler returns, so the handler
// waits there: the main thread's orderly shutdown (partial files removed,
// child ended, display restored) ends the process first, or the system's
// own time limit does. A second event takes the default action.
#include "os/interrupt.h"

#include "os/win32/windows_api.h"

#include <csignal>

namespace qor {

namespace {

BOOL WINAPI on_console_event(DWORD event) {
    if (interrupt_requested()) return FALSE;
    switch (event) {
    case CTRL_C_EVENT:
        interrupt_record(SIGINT);
        return TRUE;
    case CTRL_BREAK_EVENT:
        interrupt_record(SIGBREAK);
        return TRUE;
    default:
        interrupt_record(SIGTERM);
        Sleep(INFINITE);
        return TRUE;
    }
}

} // namespace

void interrupt_install() {
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

} // namespace qor
