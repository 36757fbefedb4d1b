// Interruption by the user or the system: SIGINT (Ctrl+C), SIGTERM, SIGHUP,
// SIGUSR1 and SIGUSR2 (on Windows the console's Ctrl+C, Ctrl+Break and close
// events, as SIGINT, SIGBREAK and SIGTERM) only raise a flag, which the
// running platform polls and answers as a window destroyed through the
// system, so the orderly shutdown runs (music stopped, display restored,
// partial files removed). SIGPIPE is ignored: a reader that goes away is a
// failed write, said as such.
//
// Later signals are ignored for INTERRUPT_GRACE_MS after the first, so that
// `timeout`, which signals the process and then its whole group, and a
// double Ctrl+C do not cut the shutdown short. One that comes later means
// the shutdown is stuck: the tracked temporary files are removed
// (os/temp_files.h) and the process ends at once with status
// 128 + the signal; a child started by child_start goes with it.
#pragma once

#include <cstdint>

namespace qor {

constexpr int64_t INTERRUPT_GRACE_MS = 3000;

void interrupt_install(); // the handlers of the signals above (async-signal-safe)
// The handlers' one step at `now_ms` on a monotonic clock: true when the
// process must end at once (a later signal past the grace).
bool interrupt_record(int signal_number, int64_t now_ms);
bool interrupt_requested(); // one has arrived
int interrupt_signal();     // which one (0 if none)
// "SIGINT", "SIGTERM", "SIGHUP", "SIGUSR1", "SIGUSR2", "SIGBREAK", or "a
// signal" for any other number.
const char* interrupt_signal_name(int signal_number);

} // namespace qor
