// Interruption by the user or the system: SIGINT (Ctrl+C), SIGTERM and
// SIGHUP (on Windows the console's Ctrl+C, Ctrl+Break and close events, as
// SIGINT, SIGBREAK and SIGTERM) only raise a flag, which the running platform polls and answers as
// a window destroyed through the system, so the orderly shutdown runs (music stopped, display
// restored, partial files removed). A second signal of the same kind takes its default action, for
// a shutdown that does not end.
#pragma once

namespace qor {

void interrupt_install();                 // SIGINT, SIGTERM, SIGHUP set a flag (async-signal-safe)
void interrupt_record(int signal_number); // the handlers' one step: raise the flag
bool interrupt_requested();               // one has arrived
int interrupt_signal();                   // which one (0 if none)
// "SIGINT", "SIGTERM", "SIGHUP", "SIGBREAK", or "a signal" for any other number.
const char* interrupt_signal_name(int signal_number);

} // namespace qor
