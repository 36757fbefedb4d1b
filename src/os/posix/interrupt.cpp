// The signal handler on POSIX stores the signal number and does nothing
// else; SA_RESTART keeps the file writes of the shutdown from failing with
// EINTR, SA_RESETHAND gives the next signal of that kind its default action.
#include "os/interrupt.h"

#include <csignal>
#include <initializer_list>

namespace qor {

namespace {

extern "C" void on_interrupt(int signal_number) {
    interrupt_record(signal_number);
}

} // namespace

void interrupt_install() {
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

} // namespace qor
