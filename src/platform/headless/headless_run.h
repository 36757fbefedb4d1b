// The headless run of the command line: the whole demo on the virtual clock,
// a report of every timeline entry on standard output and, if asked, PNG
// snapshots and the hash of every presented frame. Every executable that
// offers --headless runs it.
#pragma once

#include "app/options.h"

#include <string>

namespace qor {

// Runs the demo with the options' rate, snapshot folder and frame-hash file,
// stopped by the signals of os/interrupt.h; the exit status.
int run_headless(const Options& options);

// True when path is the data folder of the working directory or inside it
// (as written or with links resolved): the run reads those files, so none is
// written there.
bool in_data_folder(const std::string& path);

} // namespace qor
