// The signal handlers on POSIX: each stores the signal number and its time
// (clock_gettime, async-signal-safe) and nothing else, unless the shutdown
// is past its grace; SA_RESTART keeps the file writes of the shutdown from
// failing with EINTR.
#include "os/interrupt.h"

#include "os/temp_files.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <unistd.h>

namespace qor {

namespace {

extern "C" void on_interrupt(int signal_number) {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!interrupt_record(signal_number, int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000))
        return;
    temp_files_remove_all();
    const char text[] = "qor: signalled again while shutting down; stopped at once\n";
    [[maybe_unused]] const ssize_t n = write(2, text, sizeof text - 1);
    _exit(128 + signal_number);
}

} // namespace

void interrupt_install() {
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigfillset(&action.sa_mask); // one handler at a time
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})
        sigaction(signal_number, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace qor
