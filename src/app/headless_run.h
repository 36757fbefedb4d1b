// The headless run of the command line: the whole demo on the virtual clock,
// a report of every timeline entry on standard output and, if asked, PNG
// snapshots. Shared by every executable that offers --headless.
#pragma once

#include "app/options.h"

namespace qor {

// Runs the demo with the options' rate and snapshot folder; the exit status.
int run_headless(const Options& options);

// Prints the demo's chapters (--chapters) on standard output; the exit
// status (1, with the reason, when the data cannot be read).
int run_chapter_list();

// Flushes standard output; when that or an earlier write to it failed (a full
// disk, a closed pipe) prints why and gives 1, otherwise status.
int finish_standard_output(int status);

// Runs --capture or --frames with the options' settings, stopped by SIGINT,
// SIGTERM or SIGHUP; the exit status. Paths in the settings are absolute.
int run_capture_command(const Options& options);

} // namespace qor
