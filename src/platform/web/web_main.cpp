// qor in a browser page: main() of the WebAssembly build. page.js turns the
// page's query string into the words of a command line (?fps=30&aspect=16:10
// gives --fps 30 --aspect 16:10) and runs main() once the data package is in
// the virtual file system (data/ at its root, the working directory). The
// options that only the page knows are taken out here; the rest are the
// shared command line of every qor. How the run ended goes back to the page,
// which shows the end card, or the error that stopped it.
#include "app/options.h"
#include "core/parse_number.h"
#include "platform/web/web_platform.h"
#include "qor.h"

#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

EM_JS(void, qor_page_finished, (int32_t status), { qorPage.finished(status); });
EM_JS(void, qor_page_show_text, (const char* text), { qorPage.showText(UTF8ToString(text)); });

namespace {

constexpr int32_t SHOW_NORMAL = 1;

const char* const WEB_USAGE = "\n"
                              "In the page, as query parameters (?fps=30&aspect=16:10):\n"
                              "  fps, aspect, filter as above; fps=0 shows one frame per\n"
                              "                      animation frame of the display\n"
                              "  virtual-fps=N       the headless run's virtual clock at N\n"
                              "                      frames per second\n"
                              "  autoplay            start without waiting for a click\n";

struct WebCommandLine {
    qor::ParsedOptions parsed;
    qor::WebSettings settings;
};

// Takes out --virtual-fps N, hands the rest to the shared parser, and refuses
// what a page cannot do.
WebCommandLine parse_web_command_line(const std::vector<std::string>& words) {
    WebCommandLine c;
    std::vector<std::string> shared;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] != "--virtual-fps") {
            shared.push_back(words[i]);
            continue;
        }
        const std::string value = i + 1 < words.size() ? words[++i] : "";
        if (!qor::parse_whole_number(value, 1, 1000, &c.settings.virtual_fps)) {
            c.parsed.action = qor::OptionsAction::UsageError;
            c.parsed.error = "virtual-fps takes a whole number from 1 to 1000, not '" + value + "'";
            return c;
        }
    }
    c.parsed = qor::parse_options(shared);
    const qor::Options& o = c.parsed.options;
    if (c.parsed.action == qor::OptionsAction::Run &&
        (o.headless || !o.snapshots.empty() || !o.data_dir.empty())) {
        c.parsed.action = qor::OptionsAction::UsageError;
        c.parsed.error = "headless, snapshots and data-dir are for the command line, not the page";
    }
    c.settings.player = o.player;
    return c;
}

} // namespace

int main(int argc, char** argv) {
    const WebCommandLine c =
        parse_web_command_line(std::vector<std::string>(argv + 1, argv + argc));
    switch (c.parsed.action) {
    case qor::OptionsAction::ShowHelp:
        qor_page_show_text((std::string(qor::usage_text()) + WEB_USAGE).c_str());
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
