// The flag an interruption raises: one word holding the signal number and
// one the time of its arrival, written by the system's handler
// (posix/interrupt.cpp or win32/interrupt.cpp, chosen by the build) and read
// by the running loop. Lock-free atomics, so that a handler on any thread
// may write them.
#include "os/interrupt.h"

#include <atomic>
#include <csignal>

namespace qor {

namespace {

std::atomic<int> received_signal{0};
std::atomic<int64_t> received_ms{0};

static_assert(std::atomic<int64_t>::is_always_lock_free, "the handler writes the time");

} // namespace

bool interrupt_record(int signal_number, int64_t now_ms) {
    int none = 0;
    if (received_signal.compare_exchange_strong(none, signal_number)) {
        received_ms.store(now_ms);
        return false;
    }
    return now_ms - received_ms.load() >= INTERRUPT_GRACE_MS;
}

bool interrupt_requested() {
    return received_signal.load() != 0;
}

int interrupt_signal() {
    return received_signal.load();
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
    case SIGUSR1:
        return "SIGUSR1";
    case SIGUSR2:
        return "SIGUSR2";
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
