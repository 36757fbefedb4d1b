// The command line of qor, shared by every executable (Linux, Windows, the
// web page's query string): what the user asked for, parsed without side
// effects so that each executable decides how to show help and errors.
//
// The options of one part of the program that parses them itself (capture's
// --capture FILE, --frames DIR, ...; the page's --virtual-fps) come as an
// OptionGroup from the executable: the parser knows only their names and
// hands their words over in the order typed.
#pragma once

#include "platform/common/player_settings.h"
#include "timeline/timeline.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

struct Options;

struct OptionGroup {
    std::vector<std::string> with_value;    // option names followed by a value
    std::vector<std::string> without_value; // option names that stand alone
    const char* usage;                      // the group's lines of the usage text
    // Checks the group's words (each option followed by its value, if it
    // takes one) with the shared options: "" or what is wrong, one line
    // without "qor: ". Called on every parse, with no words too.
    std::string (*check)(const std::vector<std::string>& words, const Options& options);
};

// --start: where the demo starts, a time or a chapter.
struct StartPoint {
    int64_t ms = -1;      // >= 0: this many ms after the loading picture appears
    int32_t chapter = -1; // >= 0: the start of this chapter (0-based, as --chapters lists them)
    bool set() const { return ms >= 0 || chapter >= 0; }
};

struct Options {
    bool headless = false;
    int32_t fps = DEMO_FPS;      // the pictures' rate: presentations, or the headless clock
    int32_t demo_fps = DEMO_FPS; // the demo's own clock when playing or capturing
    StartPoint start;
    bool loop = false;          // playing: start again after the end
    int32_t av_offset_ms = 0;   // playing: pictures later (negative: earlier) than the sound
    bool list_chapters = false; // print the chapters, one 'M:SS.mmm name' a line
    std::string snapshots;      // with headless: folder for PNGs of each entry
    std::string frame_hashes;   // with headless: file for the hash of every presented frame
    std::string data_dir;       // folder that holds data/; empty: found as the program says
    PlayerSettings player;
    // The OptionGroup's words, each option followed by its value if it takes
    // one, in the order typed.
    std::vector<std::string> group_words;
    // The folder the command was typed in (resolve_paths): what a relative
    // path in group_words means.
    std::string base_dir;
    std::string program = "qor"; // the program as it was started, for messages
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

// args are the words after the program name; group may be null.
ParsedOptions parse_options(const std::vector<std::string>& args,
                            const OptionGroup* group = nullptr);

// Makes every path option absolute against `base`, the folder the user
// typed them in, so that they keep their meaning once the program has moved
// into the folder of its data, and keeps base in base_dir for the group's.
// Every shared option that names a file or a folder is resolved here,
// before anything changes folder.
void resolve_paths(Options* options, const std::string& base);
// `path` made absolute against options.base_dir, if it is relative and the
// base is known.
std::string resolved_path(const Options& options, const std::string& path);

// The time --start names, in ms after the loading picture, given the
// demo's chapters (demo_chapters()).
int64_t start_ms(const StartPoint& start, const std::vector<Chapter>& chapters);
// "M:SS.mmm name\n" per chapter.
std::string chapter_list_text(const std::vector<Chapter>& chapters);

// A whole number from lowest to 100000 as the value of `option`; false with
// *error set otherwise.
bool parse_count(const std::string& option, const std::string& text, int32_t lowest, int32_t* out,
                 std::string* error);

// The options' lines with the group's among them.
std::string usage_text(const OptionGroup* group = nullptr);
// `usage` without the entries of `options` ("--snapshots", ...), for a
// program that does not offer them.
std::string usage_without(const std::string& usage, const std::vector<std::string>& options);
const char* version_text();

} // namespace qor
