// The driver every executable shares (src/app): what it runs for a command
// line and what it tells the user on the way, through a host of the test's
// own; and the Linux program's warnings on its standard error, played on
// SDL's dummy drivers. Runs in the build folder, where data/ lives.
#include "app/driver.h"
#include "run_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the driver did, in order: "text: ...", "error: ...", "warning: ...",
// "play".
std::vector<std::string> events;

bool record_text(const std::string& text, bool error) {
    events.push_back((error ? "error: " : "text: ") + text);
    return true;
}
void record_warning(const std::string& text) {
    events.push_back("warning: " + text);
}
int record_play(const qor::Options&) {
    events.push_back("play");
    return 0;
}

qor::Host recording_host() {
    qor::Host host;
    host.show_text = record_text;
    host.show_warning = record_warning;
    host.play = record_play;
    return host;
}

std::string rate_warning(int fps) {
    return "qor: warning: the demo runs at " + std::to_string(fps) +
           " frames a second, not the 60 its music was made for; its parts counted in frames "
           "leave the music\n";
}

// A demo clock other than the music's is warned of once, through the host,
// before the demo plays; nothing else is, and a run that does not play
// gives no warning.
TEST(Driver, DemoRateWarningComesBeforePlayingAndOnlyThen) {
    const struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> events; // "error: ..." only by its start
    } cases[] = {
        {{"--demo-fps", "30"}, 0, {"warning: " + rate_warning(30), "play"}},
        {{"--window", "--demo-fps", "1000"}, 0, {"warning: " + rate_warning(1000), "play"}},
        {{"--demo-fps", "60"}, 0, {"play"}},
        {{}, 0, {"play"}},
        {{"--headless", "--demo-fps", "30"}, 2, {"error: qor: --demo-fps goes with playing"}},
        {{"--demo-fps", "0"}, 2, {"error: qor: --demo-fps takes a whole number"}},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& a : c.args) words += " " + a;
        SCOPED_TRACE("qor" + words);
        events.clear();
        EXPECT_EQ(qor::run_command_line(recording_host(), c.args), c.status);
        ASSERT_EQ(events.size(), c.events.size());
        for (size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ(events[i].substr(0, c.events[i].size()), c.events[i]) << events[i];
    }
    // A help text asked for with it is no run: no warning.
    events.clear();
    EXPECT_EQ(qor::run_command_line(recording_host(), {"--help", "--demo-fps", "30"}), 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("text: ", 0), 0u);
}

// A host without a warning of its own has it on standard error.
TEST(Driver, WarningWithoutTheHostsOwnGoesToStandardError) {
    qor::Host host = recording_host();
    host.show_warning = nullptr;
    events.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(qor::run_command_line(host, {"--demo-fps", "24"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), rate_warning(24));
    EXPECT_EQ(events, std::vector<std::string>{"play"});
}

// The real qor playing in a window on SDL's dummy drivers, ended by SIGINT
// as a closed window: its standard error holds the warning and nothing else.
TEST(Driver, LinuxPlayerWarnsOfTheDemoRateOnItsStandardError) {
    for (const char* rate : {"30", "60"}) {
        SCOPED_TRACE(std::string("--demo-fps ") + rate);
        int status = -1;
        const std::string err = qor_test::run_command(
            std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout --preserve-status "
                        "-s INT 2 ") +
                QOR_EXE + " --window --demo-fps " + rate + " 2>&1 >/dev/null",
            &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err, std::string(rate) == "60" ? "" : rate_warning(30));
    }
}

} // namespace
