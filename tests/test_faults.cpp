// Faults a user meets, each ending with one message, the display given back,
// the music stopped and the right exit status: interruption by a signal,
// ...
//
// Runs in the build folder, where the generated data/ lives; QOR_EXE is the
// real program.
#include "qor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A scratch folder per test and process, removed afterwards.
struct ScratchDir {
    fs::path path;
    explicit ScratchDir(const std::string& name)
        : path(fs::temp_directory_path() /
               ("qor_faults_" + name + "_" + std::to_string(getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() { fs::remove_all(path); }
};

struct Finished {
    int status = -1; // exit status; -1 if killed by a signal
    std::string out, err;
};

std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// True once the process has a handler for signal_number, read from the
// caught-signals mask of /proc/<pid>/status.
bool catches(pid_t pid, int signal_number) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1) & 1;
    return false;
}

// Runs QOR_EXE with args, standard output and error to files in dir; with
// signal_number, sends it once the program has installed its handler.
Finished run_qor(const std::vector<std::string>& args, const fs::path& dir, int signal_number = 0) {
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv = {const_cast<char*>(QOR_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QOR_EXE, argv.data());
        _exit(127);
    }
    int raw = 0;
    if (signal_number) {
        while (!catches(pid, signal_number) && waitpid(pid, &raw, WNOHANG) == 0) usleep(1000);
        kill(pid, signal_number);
    }
    waitpid(pid, &raw, 0);
    Finished f;
    f.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    f.out = read_whole(out);
    f.err = read_whole(err);
    return f;
}

size_t files_in(const fs::path& dir) {
    size_t n = 0;
    if (fs::is_directory(dir))
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

// A signal used to kill the process by its default action and could leave a
// 0-byte PNG. Now it ends the run as a closed window: 0 for playing, 1 and no
// snapshot for a snapshot run.
TEST(Faults, SignalDuringHeadlessRunShutsDownInOrder) {
    const struct Case {
        int signal_number;
        bool snapshots;
        int status;
        const char* message;
    } cases[] = {
        {SIGINT, true, 1, "interrupted by SIGINT; no snapshots written"},
        {SIGTERM, false, 0, ""},
        {SIGHUP, true, 1, "interrupted by SIGHUP"},
    };
    for (const Case& c : cases) {
        const ScratchDir dir("signal");
        const fs::path shots = dir.path / "shots";
        std::vector<std::string> args = {"--headless"};
        if (c.snapshots) args.insert(args.end(), {"--snapshots", shots.string()});
        const Finished f = run_qor(args, dir.path, c.signal_number);
        EXPECT_EQ(f.status, c.status) << strsignal(c.signal_number) << ": " << f.err;
        EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
        if (!c.snapshots) {
            EXPECT_TRUE(f.err.empty()) << f.err;
            EXPECT_NE(f.out.find("last frame"), std::string::npos) << f.out;
        }
        EXPECT_EQ(files_in(shots), 0u) << "no picture of an unfinished run";
    }
}

// In the process: interrupted() is polled with the messages, and the window
// is destroyed as by the system, so shutdown runs exactly once.
TEST(Faults, InterruptedPlatformDestroysTheWindowOnce) {
    static int polls = 0;
    polls = 0;
    qor::reset_program_state();
    qor::HeadlessConfig config;
    config.interrupted = [] { return ++polls > 50; };
    qor::headless_configure(config);
    qor::platform = &qor::headless_platform;
    EXPECT_EQ(qor::run_program(nullptr, 1), 0);
    const qor::HeadlessRecord& r = qor::headless_record();
    EXPECT_TRUE(r.interrupted);
    EXPECT_EQ(r.mode_restores, 1);
    EXPECT_EQ(r.player_messages.back(), qor::PLAYER_STOP);
    EXPECT_TRUE(r.player_deleted);
    EXPECT_EQ(qor::screen_buffers[0], nullptr);
}

} // namespace
