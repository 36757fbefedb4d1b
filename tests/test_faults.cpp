// Faults a user meets, each ending with one message, the display given back,
// the music stopped and the right exit status: interruption by a signal,
// full disks and devices, bad options, and a platform that fails on request
// (display mode, window, audio device, soundtrack, a data file removed while
// the demo plays, memory) and whose clock steps and wraps.
//
// Runs in the build folder, where the generated data/ lives; QOR_EXE is the
// real program.
#include "shell/headless.h"
#include "qor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <new>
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

// --- The fault platform: the headless platform with operations that fail
// on request and a clock that can step.
struct FaultPlan {
    bool refuse_every_mode = false;
    bool refuse_window = false;
    bool no_audio_device = false;  // player_new gives no player
    int64_t out_of_memory_at = -1; // presentation that throws std::bad_alloc
    int32_t remove_at_entry = -1;  // the data file is removed when this entry starts (-2: before)
    const char* removed_file = nullptr; // native path, relative to the data copy
    int32_t stop_at_entry = -1;         // the window is destroyed when this entry starts
    // The clock steps by clock_step_ms (signed) at the first reading in entry
    // clock_step_entry once its counter has reached clock_step_after.
    int32_t clock_step_entry = -1, clock_step_after = 0;
    int64_t clock_step_ms = 0;
};

FaultPlan plan;
int64_t clock_offset_ms = 0;
bool stop_posted = false;

int32_t fault_change_display_mode(const qor::DisplayModeRequest* request, uint32_t flags) {
    if (request && plan.refuse_every_mode) return -1;
    return qor::headless_platform.change_display_mode(request, flags);
}

qor::WindowHandle fault_create_window(uint32_t ex_style, const char* class_name, const char* title,
                                      uint32_t style, int32_t x, int32_t y, int32_t width,
                                      int32_t height, void* instance) {
    if (plan.refuse_window) return nullptr;
    return qor::headless_platform.create_window(ex_style, class_name, title, style, x, y, width,
                                                height, instance);
}

void fault_player_new(qor::MusicPlayer* player, void* instance) {
    if (plan.no_audio_device)
        *player = nullptr;
    else
        qor::headless_platform.player_new(player, instance);
}

void fault_stretch(qor::DeviceContext surface, int32_t dst_width, int32_t dst_height,
                   int32_t src_width, int32_t src_height, const uint32_t* pixels,
                   const qor::BitmapInfo* info) {
    if (qor::headless_record().presents + 1 == plan.out_of_memory_at) throw std::bad_alloc();
    qor::headless_platform.stretch_to_surface(surface, dst_width, dst_height, src_width, src_height,
                                              pixels, info);
}

bool fault_take_message(qor::WindowMessage* message) {
    // Between frames: the entry about to run is scene_index.
    if (qor::scene_index == plan.remove_at_entry && plan.removed_file) {
        fs::remove(plan.removed_file);
        plan.removed_file = nullptr;
    }
    if (qor::scene_index == plan.stop_at_entry && !stop_posted) {
        stop_posted = true;
        qor::headless_post(
            {reinterpret_cast<qor::WindowHandle>(message->window), qor::MSG_DESTROY, 0, 0});
    }
    return qor::headless_platform.take_message(message);
}

void fault_read_clock(qor::ClockReading* now) {
    if (qor::scene_index == plan.clock_step_entry && qor::scene_counter >= plan.clock_step_after) {
        clock_offset_ms += plan.clock_step_ms;
        plan.clock_step_entry = -1;
    }
    qor::headless_platform.read_clock(now);
    const int64_t ms = now->seconds * 1000 + now->milliseconds + clock_offset_ms;
    now->seconds = ms / 1000;
    now->milliseconds = uint16_t(ms % 1000);
}

qor::Platform make_fault_platform() {
    qor::Platform p = qor::headless_platform;
    p.change_display_mode = fault_change_display_mode;
    p.create_window = fault_create_window;
    p.player_new = fault_player_new;
    p.stretch_to_surface = fault_stretch;
    p.take_message = fault_take_message;
    p.read_clock = fault_read_clock;
    return p;
}
const qor::Platform fault_platform = make_fault_platform();

struct FaultRun {
    int32_t status = -1;
    std::string err;
    std::vector<int64_t> frames = std::vector<int64_t>(qor::TIMELINE_LENGTH);
    qor::HeadlessRecord record;
};

FaultRun run_with_faults(const FaultPlan& p, qor::HeadlessConfig config = {}) {
    FaultRun run;
    plan = p;
    clock_offset_ms = 0;
    stop_posted = false;
    qor::reset_program_state();
    config.frame_sink = [&run](const uint32_t*, int32_t, int32_t) {
        if (qor::headless_record().presents > 1) ++run.frames[size_t(qor::scene_index)];
    };
    qor::headless_configure(config);
    qor::platform = &fault_platform;
    testing::internal::CaptureStderr();
    run.status = qor::run_program(nullptr, 1);
    run.err = testing::internal::GetCapturedStderr();
    qor::platform = &qor::headless_platform;
    run.record = qor::headless_record();
    return run;
}

// The data folder copied into a scratch folder that is the working directory
// while the object lives, so files can be removed from it.
struct DataCopy {
    ScratchDir dir{"data"};
    fs::path home = fs::current_path();
    DataCopy() {
        fs::copy(home / "data", dir.path / "data", fs::copy_options::recursive);
        fs::current_path(dir.path);
    }
    ~DataCopy() { fs::current_path(home); }
};

// Each failing operation ends the run with the message the user sees, the
// display mode given back as often as it was set, the music stopped, every
// buffer released (the sanitizer build checks for leaks at exit) and the
// status the shell promises.
TEST(Faults, EachFailingOperationEndsInOrder) {
    const DataCopy data;
    const struct Case {
        const char* name;
        FaultPlan plan;
        int32_t status;
        const char* message; // in what the user sees on standard error
        enum { NoMusic, Stopped, NoPlayer } music;
    } cases[] = {
        {"display mode refused", {.refuse_every_mode = true}, 0, "", Case::NoMusic},
        {"no window", {.refuse_window = true}, 0, "", Case::Stopped},
        {"no audio device", {.no_audio_device = true, .stop_at_entry = 2}, 0, "", Case::NoPlayer},
        {"soundtrack missing",
         {.remove_at_entry = -2, .removed_file = "data/zik/east.mp3", .stop_at_entry = 2},
         0,
         "qor: warning: data/zik/east.mp3: no such file; playing without music",
         Case::Stopped},
        {"set-up file removed mid-run",
         {.remove_at_entry = 12, .removed_file = "data/back/fond_3.tga"},
         1,
         "qor: data/back/fond_3.tga: cannot open: No such file or directory",
         Case::Stopped},
        {"memory runs out mid-run",
         {.out_of_memory_at = 300},
         1,
         "qor: out of memory\n",
         Case::Stopped},
    };
    for (const Case& c : cases) {
        if (fs::exists("data/zik/east.mp3") == false)
            fs::copy_file(data.home / "data/zik/east.mp3", "data/zik/east.mp3");
        if (fs::exists("data/back/fond_3.tga") == false)
            fs::copy_file(data.home / "data/back/fond_3.tga", "data/back/fond_3.tga");
        if (c.plan.remove_at_entry == -2) fs::remove(c.plan.removed_file); // before start-up
        const FaultRun run = run_with_faults(c.plan);
        EXPECT_EQ(run.status, c.status) << c.name;
        if (*c.message)
            EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        else
            EXPECT_EQ(run.err, "") << c.name;
        EXPECT_EQ(run.record.mode_restores, int32_t(run.record.mode_requests.size())) << c.name;
        const std::vector<int32_t>& music = run.record.player_messages;
        if (c.music == Case::Stopped) {
            ASSERT_FALSE(music.empty()) << c.name;
            EXPECT_EQ(music.back(), qor::PLAYER_STOP) << c.name;
            EXPECT_TRUE(run.record.player_deleted) << c.name;
        }
        if (c.music == Case::NoMusic) {
            EXPECT_TRUE(music.empty()) << c.name;
        }
        if (c.music == Case::NoPlayer) {
            EXPECT_FALSE(run.record.player_deleted) << c.name;
        }
        for (uint32_t* buffer : qor::screen_buffers) EXPECT_EQ(buffer, nullptr) << c.name;
        EXPECT_EQ(qor::scene_mesh.vertices, nullptr) << c.name;
        EXPECT_EQ(qor::depth_buffer, nullptr) << c.name;
    }
}

// The system clock stepping backward lengthens the millisecond entry it
// happens in by the step, a forward jump ends it at that frame, a step in a
// frame entry changes nothing, and stamps whose seconds pass 32 bits wrap
// without effect. 50 fps: every frame is 20 ms.
TEST(Faults, ClockStepsAndWrapsAsTheTimelineRules) {
    qor::HeadlessConfig at50;
    at50.fps = 50;
    const FaultRun plain = run_with_faults({.stop_at_entry = 7}, at50);
    ASSERT_EQ(plain.status, 0);
    const struct Case {
        const char* name;
        int32_t entry, after;
        int64_t step_ms;
        uint64_t clock_start_ms;
        int32_t changed_entry;
        int64_t frames; // of changed_entry
    } cases[] = {
        // Entry 5 runs 8000 ms; the step comes at the frame read when its
        // counter is 1000, the 51st.
        {"backward 3 s", 5, 1000, -3000, 0, 5, plain.frames[5] + 150},
        {"forward 100 s", 5, 1000, 100000, 0, 5, 51},
        {"backward in a frame entry", 4, 100, -3000, 0, -1, 0},
        {"forward in a frame entry", 4, 100, 100000, 0, -1, 0},
        {"seconds past 32 bits", -1, 0, 0, (uint64_t(1) << 32) * 1000 + 5, -1, 0},
        {"stamp wraps in entry 5", -1, 0, 0, (uint64_t(1) << 32) * 7 - 2000 - 8000, -1, 0},
    };
    for (const Case& c : cases) {
        qor::HeadlessConfig config = at50;
        config.clock_start_ms = c.clock_start_ms;
        FaultPlan p;
        p.stop_at_entry = 7;
        p.clock_step_entry = c.entry;
        p.clock_step_after = c.after;
        p.clock_step_ms = c.step_ms;
        const FaultRun run = run_with_faults(p, config);
        EXPECT_EQ(run.status, 0) << c.name;
        std::vector<int64_t> want = plain.frames;
        if (c.changed_entry >= 0) want[size_t(c.changed_entry)] = c.frames;
        EXPECT_EQ(run.frames, want) << c.name;
    }
}

} // namespace
