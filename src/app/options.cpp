/*
 * Turns the words of a command line into an Options record, or into a request for help, the
 * version or a usage error, and builds the texts that go with them. parse_options walks the words
 * once, filling the options and setting a group's words aside, and judges most combinations only
 * after the walk, so that the order of typing does not matter to them. A start chapter is kept as
 * an index, which start_ms later turns into a time. Paths stay as typed until resolve_paths is
 * given the base folder.
 */
#include "app/options.h"

#include "core/parse_number.h"
#include "os/file_path.h"
#include "qor_version.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>

namespace qor {

namespace {

// A larger --threads is a usage error; it is not cut down to this.
constexpr int32_t MAX_THREADS = 256;

// The shared options' lines, before and after those of a group.
const char* const USAGE_HEAD =
    "usage: qor [options]\n"
    "\n"
    "Plays the demo full screen with its music; it ends by itself, or when its\n"
    "window is closed (Escape, Alt+F4, the window manager, Ctrl+C).\n"
    "\n"
    "Keys: Space pause/resume; Left/Right 5 s back/forward; Page Up/Page Down\n"
    "previous/next chapter; Home restart; End the last chapter; 0-9 to 0%-90%;\n"
    "',' '.' one frame back/forward while paused; Alt+Enter or F full screen or\n"
    "window; H or F1 the key list; Escape ends the demo.\n"
    "\n"
    "  --window            play in a window instead of full screen\n"
    "  --scale N           window scale, a whole number (default, and at most: the\n"
    "                      largest that fits the desktop)\n"
    "  --aspect 4:3|16:10  picture shape: 4:3 as on the CRTs it was made for,\n"
    "                      16:10 for square pixels (default 4:3)\n"
    "  --filter nearest|sharp|linear\n"
    "                      scaling filter (default: nearest where the scale is whole,\n"
    "                      otherwise sharp)\n"
    "  --fps N             pictures per second on the screen (default 60); the demo\n"
    "                      runs on its own clock at 60 and each presentation shows\n"
    "                      the latest of its frames due, so every rate stays with the\n"
    "                      music. 0 presents every frame of the demo as it is drawn\n"
    "  --demo-fps D        the demo's own clock: D frames per second (default 60, the\n"
    "                      rate its music was made for; other rates leave the music)\n"
    "  --start WHEN        start at WHEN: seconds (63.5), M:SS.mmm, or a chapter's\n"
    "                      number or name as --chapters lists them ('parade' is the\n"
    "                      first whose name begins so); also with --headless, whose\n"
    "                      record then begins at that frame, and when capturing\n"
    "  --loop              start again after the end, with the music, until Escape\n"
    "  --av-offset MS      show the pictures MS ms later (negative: earlier) than the\n"
    "                      sound, besides the sound device's own delay (-1000 to 1000)\n"
    "  --no-overlay        no time and chapter over the picture after a key\n"
    "  --chapters          print the chapters, one 'M:SS.mmm name' a line\n"
    "  --headless          run without a display on a virtual clock at --fps frames per\n"
    "                      second (1 to 1000); prints each timeline entry's frame count\n"
    "                      and the hash of its last frame\n"
    "  --snapshots DIR     with --headless: write PNGs of the first, middle and last\n"
    "                      frame of every entry into DIR\n"
    "  --frame-hashes FILE with --headless: write one line 'SEQ ENTRY HASH' per presented\n"
    "                      frame into FILE (SEQ from 1; the loading picture is entry -1)\n"
    "  --threads N         with --headless or --frames: threads that hash and encode\n"
    "                      the frames beside the demo (default: one per processor\n"
    "                      but one; 0: all on the demo's own thread)\n";

// usage_without reads the layout of these texts: an option's line starts with two spaces and its
// name, its further lines with at least three spaces. A new entry must keep to that.
const char* const USAGE_TAIL =
    "  --data-dir DIR      the folder that holds data/ (default: the current folder, or\n"
    "                      the program's own folder if the current one has none, or the\n"
    "                      installed data of a packaged qor)\n"
    "  --help              this text\n"
    "  --version           the version\n";

// "63.5", "63", "1:03.5": ms, or -1 when text is no time.
int64_t parse_time_ms(const std::string& text) {
    // "1:03.5" splits into minutes 1 and rest "03.5", then seconds 3 and fraction "5": (1 * 60 +
    // 3) * 1000 + 500 = 63500.
    int64_t minutes = 0;
    std::string rest = text;
    if (const size_t colon = text.find(':'); colon != std::string::npos) {
        const std::string m = text.substr(0, colon);
        rest = text.substr(colon + 1);
        // After a colon the seconds need at least two digits, so "1:3" and "1:3.5" are refused. At
        // most four digits of minutes keep stoll from throwing.
        if (m.empty() || m.size() > 4 || m.find_first_not_of("0123456789") != std::string::npos ||
            rest.size() < 2 || rest.find('.') == 1 || rest.find(':') != std::string::npos)
            return -1;
        minutes = std::stoll(m);
    }
    const size_t dot = rest.find('.');
    const std::string whole = rest.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : rest.substr(dot + 1);
    // True for an empty string too, so the test below asks for emptiness separately: ".5" and "5."
    // are both refused.
    const auto digits = [](const std::string& d) {
        return d.find_first_not_of("0123456789") == std::string::npos;
    };
    if (whole.empty() || whole.size() > 6 || !digits(whole) || !digits(fraction) ||
        (dot != std::string::npos && fraction.empty()))
        return -1;
    const int64_t seconds = std::stoll(whole);
    // With minutes the seconds stop at 59: "1:75" is refused, while "75" and "0:75" are both 75 s.
    if (minutes > 0 && seconds > 59) return -1;
    // The first three decimals weigh 100, 10 and 1 ms, so "5" gives 500 and "05" gives 50.
    int64_t ms = 0, scale = 100;
    for (size_t i = 0; i < fraction.size() && i < 3; ++i, scale /= 10)
        ms += (fraction[i] - '0') * scale;
    // The carry may reach the next second: "0.9996" gives 999 + 1 = 1000 ms.
    if (fraction.size() > 3 && fraction[3] >= '5') ++ms; // to the nearest ms
    return (minutes * 60 + seconds) * 1000 + ms;
}

std::string lower(std::string s) {
    // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
    for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// --start: a whole number that is a chapter's number is the chapter; other
// numbers are times; anything else a chapter's name, whole or its
// beginning (case aside).
bool parse_start(const std::string& text, StartPoint* out, std::string* error) {
    const std::vector<Chapter> chapters = chapters_from({});
    *out = {};
    // At most three digits, so stoi cannot overflow. "5.0" is not whole in this sense and means
    // five seconds even where a chapter 5 exists.
    const bool whole = !text.empty() && text.size() < 4 &&
                       text.find_first_not_of("0123456789") == std::string::npos;
    if (whole) {
        const int n = std::stoi(text);
        // With 12 chapters, "12" gives index 11, while "13" and "0" fall through and are read as
        // seconds.
        if (n >= 1 && size_t(n) <= chapters.size()) {
            out->chapter = n - 1;
            return true;
        }
    }
    // A failed parse leaves -1 in ms, which is the unset value, so a chapter found by name below
    // stands alone in *out.
    if ((out->ms = parse_time_ms(text)) >= 0) return true;
    const std::string want = lower(text);
    // The first pass wants the whole name, the second its beginning, so a chapter whose name
    // begins an earlier chapter's name can still be reached. An empty word is kept out because it
    // would match the beginning of the first name.
    for (int pass = 0; pass < 2 && !want.empty(); ++pass)
        for (size_t i = 0; i < chapters.size(); ++i) {
            const std::string name = lower(chapters[i].name);
            if (pass == 0 ? name == want : name.compare(0, want.size(), want) == 0) {
                out->chapter = int32_t(i);
                return true;
            }
        }
    *error = "--start takes seconds (63.5), M:SS.mmm, or a chapter's number (1 to " +
             std::to_string(chapters.size()) + ") or name as qor --chapters lists them, not '" +
             text + "'";
    return false;
}

} // namespace

int64_t start_ms(const StartPoint& start, const std::vector<Chapter>& chapters) {
    // The chapter goes before the time. An index outside this list falls back to ms, and an unset
    // ms (-1) becomes 0, the beginning.
    if (start.chapter >= 0 && size_t(start.chapter) < chapters.size())
        return chapters[size_t(start.chapter)].start_ms;
    return start.ms > 0 ? start.ms : 0;
}

std::string chapter_list_text(const std::vector<Chapter>& chapters) {
    std::string text;
    for (const Chapter& c : chapters) {
        char line[160];
        // 63500 ms is printed as "1:03.500", a form that parse_time_ms reads back to the same
        // value.
        std::snprintf(line, sizeof line, "%d:%02d.%03d %s\n", int(c.start_ms / 60000),
                      int(c.start_ms / 1000 % 60), int(c.start_ms % 1000), c.name.c_str());
        text += line;
    }
    return text;
}

bool parse_count(const std::string& option, const std::string& text, int32_t lowest, int32_t* out,
                 std::string* error, int32_t highest) {
    // The bounds are inclusive, and the message built on failure names the same two.
    if (parse_whole_number(text, lowest, highest, out)) return true;
    *error = option + " takes a whole number from " + std::to_string(lowest) + " to " +
             std::to_string(highest) + ", not '" + text + "'";
    return false;
}

bool was_given(const std::vector<std::string>& given, const std::string& name) {
    return std::find(given.begin(), given.end(), name) != given.end();
}

std::string listed(const std::vector<std::string>& given, const std::vector<std::string>& names) {
    // The result follows the order of names, not of typing, and an option typed twice appears
    // once. Three finds read "--window, --scale and --filter"; none gives "", which the caller
    // takes as nothing to report.
    std::vector<std::string> found;
    for (const std::string& name : names)
        if (was_given(given, name)) found.push_back(name);
    std::string text;
    for (size_t i = 0; i < found.size(); ++i)
        text += (i == 0 ? "" : i + 1 == found.size() ? " and " : ", ") + found[i];
    return text;
}

std::string usage_text(const OptionGroup* group) {
    return std::string(USAGE_HEAD) + (group ? group->usage : "") + USAGE_TAIL;
}

std::string usage_without(const std::string& usage, const std::vector<std::string>& options) {
    std::string text;
    bool dropping = false;
    for (size_t at = 0; at < usage.size();) {
        size_t end = usage.find('\n', at);
        // Each line keeps its newline, so the kept lines join up unchanged; a last line without
        // one runs to the end of the text.
        end = end == std::string::npos ? usage.size() : end + 1;
        const std::string line = usage.substr(at, end - at);
        at = end;
        // An entry is its option's line, "  --name ...", and the lines below
        // it that start further in.
        if (line.rfind("  --", 0) == 0) {
            // The name ends at the first space or newline: "  --fps N" gives "--fps". Whole names
            // are compared, so leaving out "--frame" would not touch "--frame-hashes".
            const std::string name = line.substr(2, line.find_first_of(" \n", 2) - 2);
            dropping = std::find(options.begin(), options.end(), name) != options.end();
        } else if (line.rfind("   ", 0) != 0) {
            // A line with less indentation, such as a blank one or a heading, belongs to no entry
            // and is kept.
            dropping = false;
        }
        if (!dropping) text += line;
    }
    return text;
}

void resolve_paths(Options* o, const std::string& base) {
    // Must come first: resolved_path reads base_dir from the same record.
    o->base_dir = base;
    for (std::string* path : {&o->snapshots, &o->data_dir, &o->frame_hashes})
        *path = resolved_path(*o, *path);
}

std::string resolved_path(const Options& o, const std::string& path) {
    // An empty path stays empty, since that means the option was not given; joined to the base it
    // would name the base folder itself.
    if (path.empty() || o.base_dir.empty() || !file_path(path).is_relative()) return path;
    return (file_path(o.base_dir) / file_path(path)).string();
}

const char* version_text() {
    // The macros must be string literals, as they are joined to the text at compile time; the
    // pointer therefore stays valid for the whole run.
    return "qor " QOR_VERSION " (commit " QOR_COMMIT ")\n";
}

ParsedOptions parse_options(const std::vector<std::string>& args, const OptionGroup* group) {
    ParsedOptions r;
    Options& o = r.options;
    // Returns a copy of r, so a caller's return ends the parse at the first error. Options read
    // before it remain in the result.
    const auto fail = [&](const std::string& why) {
        r.action = OptionsAction::UsageError;
        r.error = why;
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string v;
        // Takes the next word whatever it looks like, which lets "--av-offset -20" work, and moves
        // i on so that the value is not read as an option itself.
        const auto value = [&]() {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        const auto in = [&](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), arg) != names.end();
        };
        // The group's names are tried before the shared ones, so a name in both would go to the
        // group.
        const bool group_with_value = group && in(group->with_value);
        const bool group_alone = group && in(group->without_value);
        const bool takes_value = arg == "--fps" || arg == "--snapshots" || arg == "--data-dir" ||
                                 arg == "--frame-hashes" || arg == "--scale" || arg == "--aspect" ||
                                 arg == "--filter" || arg == "--threads" || arg == "--demo-fps" ||
                                 arg == "--start" || arg == "--av-offset" || group_with_value;
        if (takes_value && !value()) return fail(arg + " needs a value");
        if (group_with_value || group_alone) {
            o.group_words.push_back(arg);
            if (group_with_value) o.group_words.push_back(v);
            continue;
        }
        // A path typed as an empty word (an unset shell variable) names
        // nothing; it would otherwise mean the current folder or be dropped.
        if ((arg == "--snapshots" || arg == "--data-dir" || arg == "--frame-hashes") && v.empty())
            return fail(arg + " needs a path, not an empty word");
        // Records what was typed, because a value equal to its default does not show that the
        // option was given. Group words never get here.
        o.given.push_back(arg);
        if (arg == "--help") {
            // Ends the walk at once: later words are not looked at and the combination checks do
            // not run, but an error in an earlier word has already won.
            r.action = OptionsAction::ShowHelp;
            return r;
        } else if (arg == "--version") {
            r.action = OptionsAction::ShowVersion;
            return r;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--fps") {
            // 0 is let through here because --headless, which refuses it, may still follow; the
            // check after the loop decides.
            if (!parse_count(arg, v, 0, &o.fps, &r.error)) return fail(r.error);
        } else if (arg == "--demo-fps") {
            if (!parse_count(arg, v, 1, &o.demo_fps, &r.error, VIRTUAL_MAX_FPS))
                return fail(r.error);
        } else if (arg == "--start") {
            if (!parse_start(v, &o.start, &r.error)) return fail(r.error);
        } else if (arg == "--av-offset") {
            char* end = nullptr;
            // strtol sets errno on overflow but never clears it, so an older error would otherwise
            // refuse a good number. The *end test refuses trailing text such as "20ms".
            errno = 0;
            const long ms = std::strtol(v.c_str(), &end, 10);
            if (errno || end == v.c_str() || *end || ms < -1000 || ms > 1000)
                return fail("--av-offset takes ms from -1000 to 1000, not '" + v + "'");
            o.av_offset_ms = int32_t(ms);
        } else if (arg == "--loop") {
            o.loop = true;
        } else if (arg == "--no-overlay") {
            o.player.overlay = false;
        } else if (arg == "--chapters") {
            o.list_chapters = true;
        } else if (arg == "--snapshots") {
            o.snapshots = v;
        } else if (arg == "--frame-hashes") {
            o.frame_hashes = v;
        } else if (arg == "--data-dir") {
            o.data_dir = v;
        } else if (arg == "--window") {
            o.player.fullscreen = false;
        } else if (arg == "--scale") {
            if (!parse_count(arg, v, 1, &o.player.window_scale, &r.error)) return fail(r.error);
        } else if (arg == "--threads") {
            if (!parse_count(arg, v, 0, &o.threads, &r.error, MAX_THREADS)) return fail(r.error);
        } else if (arg == "--aspect") {
            if (v == "4:3")
                o.player.aspect = Aspect::Crt4x3;
            else if (v == "16:10")
                o.player.aspect = Aspect::Square16x10;
            else
                return fail("--aspect takes 4:3 or 16:10, not '" + v + "'");
        } else if (arg == "--filter") {
            if (v == "nearest")
                o.player.filter = ScaleFilter::Nearest;
            else if (v == "sharp")
                o.player.filter = ScaleFilter::Sharp;
            else if (v == "linear")
                o.player.filter = ScaleFilter::Linear;
            else
                return fail("--filter takes nearest, sharp or linear, not '" + v + "'");
        } else {
            return fail("unknown option '" + arg + "'");
        }
    }
    // From here on the whole line is known, so "--fps 0 --headless" fails in either order.
    if (o.headless && (o.fps < 1 || o.fps > VIRTUAL_MAX_FPS))
        return fail("--headless takes --fps from 1 to " + std::to_string(VIRTUAL_MAX_FPS) +
                    ", not " + std::to_string(o.fps));
    if (!o.snapshots.empty() && !o.headless) return fail("--snapshots goes with --headless");
    if (!o.frame_hashes.empty() && !o.headless) return fail("--frame-hashes goes with --headless");
    if (o.headless)
        if (const std::string unused =
                listed(o.given, {"--window", "--scale", "--aspect", "--filter"});
            !unused.empty())
            return fail("--headless shows nothing and does not use " + unused);
    // With a group's words (--frames) the group says whether it uses them.
    if (was_given(o.given, "--threads") && !o.headless && o.group_words.empty())
        return fail("--threads goes with --headless or --frames");
    // Tests the values, not the typing: "--av-offset 0" is accepted with --headless.
    if ((o.loop || o.av_offset_ms) && (o.headless || !o.group_words.empty()))
        return fail("--loop and --av-offset go with playing");
    // Likewise a --demo-fps equal to DEMO_FPS changes nothing and passes.
    if (o.demo_fps != DEMO_FPS && o.headless)
        return fail("--demo-fps goes with playing, --capture or --frames; --headless runs at "
                    "--fps");
    // The player settings carry both rates too; they are copied before the group's check, which is
    // handed the finished options.
    o.player.fps = o.fps;
    o.player.demo_fps = o.demo_fps;
    // Last, so the check can rely on the shared rules: when there are group words, neither --loop
    // nor a nonzero offset is set.
    if (group)
        if (const std::string why = group->check(o.group_words, o); !why.empty()) return fail(why);
    return r;
}

} // namespace qor
