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
#include <sys/resource.h>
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

// How the real program is started: its words, a signal to send once it has
// installed its handler, where standard output goes ("" for a file in the
// scratch folder) and the largest file it may write (RLIMIT_FSIZE; 0: no
// limit), which makes a write fail as on a full disk.
struct Launch {
    std::vector<std::string> args;
    int signal_number = 0;
    std::string stdout_path;
    rlim_t file_size_limit = 0;
};

Finished run_qor(const Launch& launch, const fs::path& dir) {
    const fs::path out =
        launch.stdout_path.empty() ? dir / "stdout.txt" : fs::path(launch.stdout_path);
    const fs::path err = dir / "stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        if (launch.file_size_limit) {
            signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
            const rlimit limit = {launch.file_size_limit, launch.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv = {const_cast<char*>(QOR_EXE)};
        for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QOR_EXE, argv.data());
        _exit(127);
    }
    int raw = 0;
    if (launch.signal_number) {
        while (!catches(pid, launch.signal_number) && waitpid(pid, &raw, WNOHANG) == 0)
            usleep(1000);
        kill(pid, launch.signal_number);
    }
    waitpid(pid, &raw, 0);
    Finished f;
    f.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (launch.stdout_path.empty()) f.out = read_whole(out);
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
        Launch launch;
        launch.args = {"--headless"};
        if (c.snapshots) launch.args.insert(launch.args.end(), {"--snapshots", shots.string()});
        launch.signal_number = c.signal_number;
        const Finished f = run_qor(launch, dir.path);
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

// Standard output on a full device: the report was lost and the run
// exited 0.
TEST(Faults, ReportToAFullDeviceFailsTheRun) {
    const ScratchDir dir("full");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--headless"}, {"--help"}, {"--version"}}) {
        Launch launch;
        launch.args = args;
        launch.stdout_path = "/dev/full";
        const Finished f = run_qor(launch, dir.path);
        EXPECT_EQ(f.status, 1) << args[0];
        EXPECT_EQ(f.err, "qor: standard output: No space left on device\n") << args[0];
    }
}

// Snapshots on a full disk exited 0 with a truncated PNG. Now the run fails
// naming the picture and the cause, the pictures written before it are
// whole, and nothing half-written is left.
TEST(Faults, SnapshotOnAFullDiskNamesTheFileAndLeavesNoTruncatedPicture) {
    const ScratchDir dir("full_disk");
    const fs::path shots = dir.path / "shots";
    Launch launch;
    launch.args = {"--headless", "--snapshots", shots.string()};
    launch.file_size_limit = 60000; // a few pictures fit
    const Finished f = run_qor(launch, dir.path);
    EXPECT_EQ(f.status, 1) << f.err;
    EXPECT_NE(f.err.find(shots.string() + "/entry"), std::string::npos) << f.err;
    EXPECT_NE(f.err.find(".png: File too large\n"), std::string::npos) << f.err;
    size_t whole = 0;
    for (const auto& e : fs::directory_iterator(shots)) {
        EXPECT_EQ(e.path().extension(), ".png") << e.path() << " left behind";
        const std::string png = read_whole(e.path());
        EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND") << e.path() << " is truncated";
        ++whole;
    }
    EXPECT_GT(whole, 0u);
}

// A snapshot folder that could not be made was reported only after the run.
TEST(Faults, UnmakeableSnapshotFolderIsReportedBeforeTheRun) {
    const ScratchDir dir("folder");
    std::ofstream(dir.path / "plain") << "a file, not a folder";
    for (const fs::path& folder : {dir.path / "plain", dir.path / "plain" / "shots"}) {
        Launch launch;
        launch.args = {"--headless", "--snapshots", folder.string()};
        const Finished f = run_qor(launch, dir.path);
        EXPECT_EQ(f.status, 1);
        EXPECT_NE(f.err.find("qor: --snapshots " + folder.string() + ": cannot make the folder: "),
                  std::string::npos)
            << f.err;
        EXPECT_EQ(f.out, "") << "no frame was run";
    }
}

// --headless --fps 100000 ran for about an hour with nothing on the screen.
TEST(Faults, HeadlessFrameRateOutsideOneToAThousandIsAUsageError) {
    const ScratchDir dir("fps");
    for (const char* fps : {"1001", "100000", "0"}) {
        Launch launch;
        launch.args = {"--headless", "--fps", fps};
        const Finished f = run_qor(launch, dir.path);
        EXPECT_EQ(f.status, 2) << fps;
        EXPECT_EQ(f.err.rfind(std::string("qor: --headless takes --fps from 1 to 1000, not ") +
                                  fps + "\n",
                              0),
                  0u)
            << f.err;
    }
}

} // namespace
