// qor in a browser page: main() of the WebAssembly build. page.js turns the
// page's query string into the words of a command line (?fps=30&aspect=16:10
// gives --fps 30 --aspect 16:10; a flag that is on, ?help, gives --help) and
// runs main() once the data package is in the virtual file system (data/ at
// its root, the working directory). The page's own option, --virtual-fps N,
// is this file's; of the shared command line it takes the few options a
// page can honour and refuses the rest (capture, window, scale, ...) as
// unknown parameters. How the run ended goes back to the page, which shows
// the end card, or the error that stopped it.
#include "app/driver.h"
#include "app/player_options.h"
#include "platform/web/web_platform.h"
#include "qor.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

EM_JS(void, qor_page_finished, (int32_t status), { qorPage.finished(status); });
EM_JS(void, qor_page_show_text, (const char* text), { qorPage.showText(UTF8ToString(text)); });

namespace {

const char* const WEB_HELP =
    "QOR 1.0 in a web page\n"
    "\n"
    "Click, tap or press a key to start; the demo lasts about two minutes and\n"
    "ends by itself. F or Alt+Enter switches to full screen and back, Escape\n"
    "ends the demo. Space pauses, Left and Right go 5 s back or on, Page Up and\n"
    "Page Down to the previous or next chapter, Home and End to the start or\n"
    "the last chapter, 0 to 9 to 0 % to 90 %, ',' and '.' a frame back or on\n"
    "while paused, H or F1 lists the keys. The bar at the foot, shown while\n"
    "the pointer moves or after a tap, scrubs; its button writes the moment\n"
    "into the address.\n"
    "\n"
    "The address's fragment starts at a moment: index.html#t=63.5 (seconds)\n"
    "or index.html#chapter=parade (a chapter's name or its beginning).\n"
    "\n"
    "Address parameters, for example index.html?fps=30&aspect=16:10:\n"
    "  fps=N             frames per second (default 60), held to the clock so\n"
    "                    that the pictures stay with the music; 0 shows one\n"
    "                    frame per animation frame of the display\n"
    "  aspect=4:3|16:10  picture shape: 4:3 as on the CRTs it was made for,\n"
    "                    16:10 for square pixels (default 4:3)\n"
    "  filter=nearest|sharp|linear\n"
    "                    scaling filter (default: nearest where the scale is\n"
    "                    whole, otherwise sharp)\n"
    "  start=WHEN        start at WHEN, as the fragment's t= or chapter=\n"
    "  loop              start again after the end, with the music\n"
    "  no-overlay        no time, chapter or pause shown over the picture\n"
    "  autoplay          start without waiting for a click; the browser may\n"
    "                    hold the sound back until a tap or a key\n"
    "  virtual-fps=N     the headless run's virtual clock at N frames per\n"
    "                    second: every frame, as fast as the browser draws\n"
    "  frame-hashes      keep each frame's hash in qorPage.frameHashes\n"
    "  help              this text\n"
    "  version           the version\n"
    "\n"
    "A flag (autoplay, loop, no-overlay, frame-hashes, help, version) is on\n"
    "when named or =1, =yes, =true, =on, and off with =0, =no, =false, =off.\n";

// The options a page honours: these take a value, the flags none.
const char* const PAGE_VALUES[] = {"--fps", "--aspect", "--filter", "--virtual-fps", "--start"};
const char* const PAGE_FLAGS[] = {"--help", "--version", "--loop", "--no-overlay"};

bool one_of(const std::string& word, const auto& names) {
    return std::find(std::begin(names), std::end(names), word) != std::end(names);
}

// "" when the page takes every word, else the first it does not: the
// message, one line without "qor: ". *help: one of them asks for the help.
std::string refuse_words(const std::vector<std::string>& words, bool* help) {
    for (size_t i = 0; i < words.size(); ++i) {
        if (one_of(words[i], PAGE_FLAGS)) {
            *help = *help || words[i] == "--help";
            continue;
        }
        if (!one_of(words[i], PAGE_VALUES)) {
            const std::string name = words[i].rfind("--", 0) == 0 ? words[i].substr(2) : words[i];
            return "unknown parameter '" + name +
                   "': the page does not have it (?help lists what it takes)";
        }
        ++i; // its value, which the shared parser checks
    }
    return "";
}

// The page's settings from the shared options and the page's own words
// (--virtual-fps N): "" or what is wrong.
std::string web_settings(const std::vector<std::string>& words, const qor::Options& o,
                         qor::WebSettings* settings) {
    if (o.headless || !o.snapshots.empty() || !o.data_dir.empty())
        return "headless, snapshots and data-dir are for the command line, not the page";
    settings->player = o.player;
    for (size_t i = 0; i + 1 < words.size(); i += 2) {
        std::string error;
        if (!qor::parse_count("virtual-fps", words[i + 1], 1, &settings->virtual_fps, &error,
                              qor::VIRTUAL_MAX_FPS))
            return error;
    }
    return "";
}

std::string check_web_options(const std::vector<std::string>& words, const qor::Options& o) {
    qor::WebSettings settings;
    return web_settings(words, o, &settings);
}

const qor::OptionGroup web_options = {
    {"--virtual-fps"},
    {},
    "  --virtual-fps N     the headless run's virtual clock at N frames per second; in\n"
    "                      the page every option is a query parameter (?virtual-fps=60,\n"
    "                      ?fps=30&aspect=16:10), fps=0 shows one frame per animation\n"
    "                      frame of the display and ?autoplay starts without a click\n",
    check_web_options,
};

bool text_shown = false; // help or version: the page shows it and no end card

bool show_text(const std::string& text, bool error) {
    if (error) {
        std::fputs(text.c_str(), stderr);
        return true;
    }
    qor_page_show_text(text.c_str());
    text_shown = true;
    return true;
}

int play(const qor::Options& o) {
    qor::WebSettings settings;
    web_settings(o.group_words, o, &settings);
    qor::platform = qor::web_platform_open(settings);
    // The virtual clock shows every frame of the headless run, one after
    // another, without the player.
    if (settings.virtual_fps == 0)
        qor::player_open(qor::web_player_host(), qor::player_options_of(o));
    return qor::run_program(nullptr, qor::SHOW_NORMAL);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    bool help = false;
    if (const std::string why = refuse_words(words, &help); !why.empty()) {
        std::fprintf(stderr, "qor: %s\n", why.c_str());
        qor_page_finished(2);
        return 2;
    }
    if (help) {
        qor_page_show_text(WEB_HELP);
        return 0;
    }
    qor::Host host;
    host.show_text = show_text;
    host.usage_after_errors = false;
    host.group = &web_options;
    host.play = play;
    const int status = qor::run_command_line(host, words);
    if (!text_shown) qor_page_finished(status);
    return status;
}
