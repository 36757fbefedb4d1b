// The headless run of the command line: the whole demo on the virtual clock,
// a report of every timeline entry on standard output and, if asked, PNG
// snapshots. Shared by every executable that offers --headless.
#pragma once

#include "app/options.h"

namespace qor {

// Runs the demo with the options' rate and snapshot folder; the exit status.
int run_headless(const Options& options);

// Flushes standard output; when that or an earlier write to it failed (a full
// disk, a closed pipe) prints why and gives 1, otherwise status.
int finish_standard_output(int status);

// Runs --capture or --frames with the options' settings, stopped by the
// signals of app/interrupt.h; the exit status. Paths in the settings are
// absolute.
int run_capture_command(const Options& options);

// True when path is the data folder of the working directory or inside it:
// the run reads those files, so none is written there.
bool in_data_folder(const std::string& path);

} // namespace qor
