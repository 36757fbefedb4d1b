// The signal handler stores the signal number in one sig_atomic_t and does
// nothing else; SA_RESTART keeps the file writes of the shutdown from failing
// with EINTR, SA_RESETHAND gives the next signal of that kind its default
// action. (On Windows the run-time's signal() serves, whose handler is reset
// to the default on delivery as well.)
#include "app/interrupt.h"

#include <csignal>
#include <initializer_list>

namespace qor {

namespace {

volatile std::sig_atomic_t received_signal = 0;

extern "C" void on_interrupt(int signal_number) {
    received_signal = signal_number;
}

} // namespace

void interrupt_install() {
#ifdef _WIN32
    // The C run-time's signals: Ctrl+C and termination; no hang-up there.
    for (int signal_number : {SIGINT, SIGTERM}) std::signal(signal_number, on_interrupt);
#else
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
#endif
}

bool interrupt_requested() {
    return received_signal != 0;
}

int interrupt_signal() {
    return received_signal;
}

const char* interrupt_signal_name(int signal_number) {
    switch (signal_number) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP:
        return "SIGHUP";
#endif
    default:
        return "a signal";
    }
}

} // namespace qor
