// The headless run of the command line: the whole demo on the virtual clock,
// a report of every timeline entry on standard output and, if asked, PNG
// snapshots and the hash of every presented frame. Every executable that
// offers --headless runs it.
#pragma once

#include "app/options.h"

namespace qor {

// Runs the demo with the options' rate, snapshot folder and frame-hash file,
// stopped by SIGINT, SIGTERM or SIGHUP; the exit status.
int run_headless(const Options& options);

} // namespace qor
