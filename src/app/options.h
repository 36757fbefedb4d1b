// The command line of qor, shared by every executable (Linux, Windows, the
// web page's query string): what the user asked for, parsed without side
// effects so that each platform decides how to show help and errors.
#pragma once

#include "platform/capture/capture.h"
#include "platform/common/player_settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

struct Options {
    bool headless = false;
    int32_t fps = 60;
    std::string snapshots;    // with headless: folder for PNGs of each entry
    std::string frame_hashes; // with headless: file for the hash of every presented frame
    std::string data_dir;     // folder that holds data/; empty: found as the program says
    PlayerSettings player;
    // --capture FILE or --frames DIR: the demo to a video or to PNGs instead
    // of the screen; its rate, size, shape and filter come from --fps,
    // --scale, --aspect and --filter.
    bool capture = false;
    CaptureSettings capture_settings;
};

enum class OptionsAction {
    Run,         // options are complete
    ShowHelp,    // print usage_text(), exit 0
    ShowVersion, // print version_text(), exit 0
    UsageError,  // print error and usage_text(), exit 2
};

struct ParsedOptions {
    OptionsAction action = OptionsAction::Run;
    Options options;
    std::string error; // UsageError: what is wrong, one line without "qor: "
};

// args are the words after the program name.
ParsedOptions parse_options(const std::vector<std::string>& args);

// Makes every path option absolute against `base`, the folder the user
// typed them in, so that they keep their meaning once the program has moved
// into the folder of its data. Every option that names a file or a folder
// is resolved here, before anything changes folder.
void resolve_paths(Options* options, const std::string& base);

const char* usage_text();
// The usage without the entries of `options` ("--snapshots", ...), for a
// program that does not offer them.
std::string usage_text_without(const std::vector<std::string>& options);
const char* version_text();

} // namespace qor
