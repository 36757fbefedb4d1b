// qor in a browser page: main() of the WebAssembly build. page.js turns the
// page's query string into the words of a command line (?fps=30&aspect=16:10
// gives --fps 30 --aspect 16:10) and runs main() once the data package is in
// the virtual file system (data/ at its root, the working directory). The
// page's own option, --virtual-fps N, is this file's; the rest are the
// shared command line of every qor. How the run ended goes back to the page,
// which shows the end card, or the error that stopped it.
#include "app/driver.h"
#include "app/player_options.h"
#include "platform/web/web_platform.h"
#include "qor.h"

#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

EM_JS(void, qor_page_finished, (int32_t status), { qorPage.finished(status); });
EM_JS(void, qor_page_show_text, (const char* text), { qorPage.showText(UTF8ToString(text)); });

namespace {

// The page's settings from the shared options and the page's own words
// (--virtual-fps N): "" or what is wrong.
std::string web_settings(const std::vector<std::string>& words, const qor::Options& o,
                         qor::WebSettings* settings) {
    if (o.headless || !o.snapshots.empty() || !o.data_dir.empty())
        return "headless, snapshots and data-dir are for the command line, not the page";
    settings->player = o.player;
    for (size_t i = 0; i + 1 < words.size(); i += 2) {
        std::string error;
        if (!qor::parse_count("virtual-fps", words[i + 1], 1, &settings->virtual_fps, &error))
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
    qor::Host host;
    host.show_text = show_text;
    host.usage_after_errors = false;
    host.group = &web_options;
    host.play = play;
    const int status = qor::run_command_line(host, std::vector<std::string>(argv + 1, argv + argc));
    if (!text_shown) qor_page_finished(status);
    return status;
}
