// The flag an interruption raises: one sig_atomic_t holding the signal
// number, written by the system's handler (posix/interrupt.cpp or
// win32/interrupt.cpp, chosen by the build) and read by the running loop.
#include "os/interrupt.h"

#include <csignal>

namespace qor {

namespace {

volatile std::sig_atomic_t received_signal = 0;

} // namespace

void interrupt_record(int signal_number) {
    received_signal = signal_number;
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
#ifdef SIGBREAK
    case SIGBREAK:
        return "SIGBREAK";
#endif
    default:
        return "a signal";
    }
}

} // namespace qor
