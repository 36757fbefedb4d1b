// qor in a browser page: main() of the WebAssembly build. page.js turns the
// page's query string into the words of a command line (?fps=30&aspect=16:10
// gives --fps 30 --aspect 16:10; a flag that is on, ?help, gives --help) and
// runs main() once the data package is in the virtual file system (data/ at
// its root, the working directory). The page takes its own few parameters
// and refuses every other option of qor, which a page cannot honour; how the
// run ended goes back to the page, which shows the end card, or the error
// that stopped it.
#include "app/options.h"
#include "platform/web/web_platform.h"
#include "qor.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

EM_JS(void, qor_page_finished, (int32_t status), { qorPage.finished(status); });
EM_JS(void, qor_page_show_text, (const char* text), { qorPage.showText(UTF8ToString(text)); });

namespace {

constexpr int32_t SHOW_NORMAL = 1;

const char* const WEB_HELP =
    "QOR 1.0 in a web page\n"
    "\n"
    "Click, tap or press a key to start; the demo lasts about two minutes and\n"
    "ends by itself. F or Alt+Enter switches to full screen and back, Escape\n"
    "ends the demo.\n"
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
    "  autoplay          start without waiting for a click; the browser may\n"
    "                    hold the sound back until a tap or a key\n"
    "  virtual-fps=N     the headless run's virtual clock at N frames per\n"
    "                    second: every frame, as fast as the browser draws\n"
    "  frame-hashes      keep each frame's hash in qorPage.frameHashes\n"
    "  help              this text\n"
    "  version           the version\n"
    "\n"
    "A flag (autoplay, frame-hashes, help, version) is on when named or\n"
    "=1, =yes, =true, =on, and off with =0, =no, =false, =off.\n";

// The options of qor that the page honours: these take a value, the flags
// below none. Every other one (capture, window, until, ...) is refused.
const char* const PAGE_VALUES[] = {"--fps", "--aspect", "--filter"};
const char* const PAGE_FLAGS[] = {"--help", "--version"};

struct WebCommandLine {
    qor::ParsedOptions parsed;
    qor::WebSettings settings;
};

bool one_of(const std::string& word, const auto& names) {
    return std::find(std::begin(names), std::end(names), word) != std::end(names);
}

WebCommandLine usage_error(const std::string& error) {
    WebCommandLine c;
    c.parsed.action = qor::OptionsAction::UsageError;
    c.parsed.error = error;
    return c;
}

// Takes out --virtual-fps N, refuses what a page cannot do, and hands the
// rest to the shared parser.
WebCommandLine parse_web_command_line(const std::vector<std::string>& words) {
    WebCommandLine c;
    std::vector<std::string> shared;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (one_of(word, PAGE_FLAGS)) {
            shared.push_back(word);
            continue;
        }
        const bool virtual_fps = word == "--virtual-fps";
        if (!virtual_fps && !one_of(word, PAGE_VALUES)) {
            const std::string name = word.rfind("--", 0) == 0 ? word.substr(2) : word;
            return usage_error("unknown parameter '" + name +
                               "': the page does not have it (?help lists what it takes)");
        }
        const std::string value = i + 1 < words.size() ? words[++i] : "";
        if (!virtual_fps) {
            shared.push_back(word);
            shared.push_back(value);
            continue;
        }
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(value.c_str(), &end, 10);
        if (errno || value.empty() || *end || n < 1 || n > 100000)
            return usage_error("virtual-fps takes a whole number from 1, not '" + value + "'");
        c.settings.virtual_fps = int32_t(n);
    }
    c.parsed = qor::parse_options(shared);
    c.settings.player = c.parsed.options.player;
    return c;
}

} // namespace

int main(int argc, char** argv) {
    const WebCommandLine c =
        parse_web_command_line(std::vector<std::string>(argv + 1, argv + argc));
    switch (c.parsed.action) {
    case qor::OptionsAction::ShowHelp:
        qor_page_show_text(WEB_HELP);
        return 0;
    case qor::OptionsAction::ShowVersion:
        qor_page_show_text(qor::version_text());
        return 0;
    case qor::OptionsAction::UsageError:
        std::fprintf(stderr, "qor: %s\n", c.parsed.error.c_str());
        qor_page_finished(2);
        return 2;
    case qor::OptionsAction::Run:
        break;
    }
    qor::platform = qor::web_platform_open(c.settings);
    const int32_t status = qor::run_program(nullptr, SHOW_NORMAL);
    qor_page_finished(status);
    return status;
}
