// Interruption on Windows: the console's events, which the system delivers
// on a thread of its own. Ctrl+C is SIGINT, Ctrl+Break SIGBREAK, and the
// console closing, a log-off or a shutdown SIGTERM. For those last three the
// system ends the process as soon as the handler returns, so the handler
// waits there: the main thread's orderly shutdown (partial files removed,
// child ended, display restored) ends the process first, or the system's
// own time limit does. Later events are ignored for the grace of
// interrupt.h; one after it removes the tracked temporary files and ends the
// process at once (the job object ends the child with it).
#include "os/interrupt.h"

#include "os/temp_files.h"

#include "os/win32/windows_api.h"

#include <csignal>

namespace qor {

namespace {

BOOL WINAPI on_console_event(DWORD event) {
    const int signal_number = event == CTRL_C_EVENT       ? SIGINT
                              : event == CTRL_BREAK_EVENT ? SIGBREAK
                                                          : SIGTERM;
    if (interrupt_record(signal_number, int64_t(GetTickCount64()))) {
        temp_files_remove_all();
        ExitProcess(128 + signal_number);
    }
    if (signal_number == SIGTERM) Sleep(INFINITE);
    return TRUE;
}

} // namespace

void interrupt_install() {
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

} // namespace qor
