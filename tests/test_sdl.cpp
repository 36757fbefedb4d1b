// The SDL2 platform: the music player on SDL_mixer, and the window, its
// messages and its pictures on SDL's dummy video driver (software rendering,
// a 1024x768 desktop), read back pixel by pixel. Audio runs on SDL's dummy
// driver. The arithmetic every player shares is test_platform_common's.
#include "core/numeric.h"
#include "platform/common/picture_layout.h"
#include "platform/sdl/sdl_music.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_video.h"
#include "qor.h"
#include "shell/headless.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace qor {

// Readable failures.
void PrintTo(const Size& s, std::ostream* os) {
    *os << s.w << "x" << s.h;
}

} // namespace qor

namespace {

namespace fs = std::filesystem;
using qor::Aspect;
using qor::ScaleFilter;
using qor::Size;

// --- Music

// A 16-bit mono WAV: silence, or a square wave of the given amplitude
// (100 samples high, 100 low).
void write_wav(const fs::path& path, int32_t milliseconds, int16_t amplitude = 0) {
    const uint32_t rate = 22050, samples = rate * uint32_t(milliseconds) / 1000;
    const uint32_t data_bytes = samples * 2;
    std::ofstream f(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + data_bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(data_bytes);
    for (uint32_t i = 0; i < samples; ++i) u16(uint16_t(i / 100 % 2 ? -amplitude : amplitude));
}

// Runs in a temporary folder holding zik/short.wav (50 ms), zik/long.wav
// (10 s) of silence and zik/tone.wav (10 s) of a loud square wave.
class Music : public testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        home = fs::current_path();
        dir = fs::temp_directory_path() / ("qor_sdl_music_" + std::to_string(getpid()));
        fs::create_directories(dir / "zik");
        write_wav(dir / "zik" / "short.wav", 50);
        write_wav(dir / "zik" / "long.wav", 10000);
        write_wav(dir / "zik" / "tone.wav", 10000, 16000);
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(home);
        fs::remove_all(dir);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    fs::path home, dir;
};

bool stops_within(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Mix_PlayingMusic())
        if (std::chrono::steady_clock::now() > end)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

TEST_F(Music, MessagesOpenPlayAndStop) {
    qor::MusicPlayer player = nullptr;
    qor::sdl_player_new(&player, nullptr);
    ASSERT_NE(player, nullptr);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    EXPECT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1) << "the device is open";

    // The demo's own form of path: backslashes.
    qor::sdl_control_message_send(player, qor::PLAYER_OPEN_FILE, "zik\\long.wav");
    EXPECT_EQ(Mix_PlayingMusic(), 0) << "7 only takes the file";
    qor::sdl_control_message_send(player, qor::PLAYER_PLAY, nullptr);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    qor::sdl_control_message_send(player, qor::PLAYER_STOP, nullptr);
    EXPECT_EQ(Mix_PlayingMusic(), 0);

    qor::sdl_player_delete(player);
    EXPECT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 0) << "the device is closed";
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(Music, PlaysTheFileOnceAndGoesOnByItself) {
    qor::MusicPlayer player = nullptr;
    qor::sdl_player_new(&player, nullptr);
    qor::sdl_control_message_send(player, qor::PLAYER_OPEN_FILE, "zik\\short.wav");
    qor::sdl_control_message_send(player, qor::PLAYER_PLAY, nullptr);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_TRUE(stops_within(std::chrono::seconds(5))) << "a 50 ms file still plays: it loops";
    qor::sdl_control_message_send(player, qor::PLAYER_STOP, nullptr);
    qor::sdl_player_delete(player);
}

// What the device plays, as 16-bit samples (any channel).
std::mutex played_lock;
std::vector<int16_t> played;
void record_output(void*, Uint8* stream, int bytes) {
    const std::lock_guard<std::mutex> hold(played_lock);
    const int16_t* samples = reinterpret_cast<const int16_t*>(stream);
    played.insert(played.end(), samples, samples + bytes / 2);
}

// The stop fades the music out over 100-200 ms instead of cutting it off.
TEST_F(Music, StopFadesOut) {
    qor::MusicPlayer player = nullptr;
    qor::sdl_player_new(&player, nullptr);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
    ASSERT_EQ(format, AUDIO_S16SYS);
    played.clear();
    Mix_SetPostMix(record_output, nullptr);
    qor::sdl_control_message_send(player, qor::PLAYER_OPEN_FILE, "zik\\tone.wav");
    qor::sdl_control_message_send(player, qor::PLAYER_PLAY, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stop = std::chrono::steady_clock::now();
    qor::sdl_control_message_send(player, qor::PLAYER_STOP, nullptr);
    const auto took = std::chrono::steady_clock::now() - stop;
    EXPECT_EQ(Mix_PlayingMusic(), 0) << "silent when the stop returns";
    EXPECT_GE(took, std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Mix_SetPostMix(nullptr, nullptr);

    // Peaks of 10 ms windows: loud, then falling through in-between levels
    // for 100-200 ms, then silent.
    const std::lock_guard<std::mutex> hold(played_lock);
    const size_t window = size_t(frequency * channels / 100);
    std::vector<int32_t> peaks;
    for (size_t at = 0; at + window <= played.size(); at += window) {
        int32_t peak = 0;
        for (size_t i = at; i < at + window; ++i) peak = std::max(peak, std::abs(played[i]));
        peaks.push_back(peak);
    }
    const auto loud = [](int32_t p) { return p > 14000; };
    const auto last_loud = std::find_if(peaks.rbegin(), peaks.rend(), loud);
    ASSERT_NE(last_loud, peaks.rend()) << "the tone was played";
    const auto fading = last_loud.base();
    const auto silent = std::find(fading, peaks.end(), 0);
    ASSERT_NE(silent, peaks.end()) << "silent after the stop";
    EXPECT_GE(silent - fading, 9) << "fades over 100 ms or more";
    EXPECT_LE(silent - fading, 21) << "fades over 200 ms or less";
    qor::sdl_player_delete(player);
}

TEST_F(Music, UnloadableFileOrNoDeviceWarnsOnceAndStaysSilent) {
    struct Case {
        const char* what;
        const char* driver;
        const char* path;
        const char* warning;
    };
    const Case cases[] = {
        {"missing soundtrack", "dummy", "zik\\none.mp3", "zik/none.mp3"},
        {"no audio device", "no_such_driver", "zik\\long.wav", "no audio device"},
        // ALSA with no device it knows of, as on a machine without a sound
        // card, prints eight lines of its own unless told not to.
        {"ALSA finds no device", "alsa", "zik\\long.wav", "cannot open the audio device"},
        // A pipe blocked the load forever; a link to a device never ended.
        {"soundtrack is a named pipe", "dummy", "zik\\pipe.mp3", "zik/pipe.mp3 (not a regular"},
        {"soundtrack links to /dev/zero", "dummy", "zik\\zero.mp3", "zik/zero.mp3 (not a regular"},
    };
    ASSERT_EQ(mkfifo("zik/pipe.mp3", 0600), 0);
    fs::create_symlink("/dev/zero", "zik/zero.mp3");
    std::ofstream("no_devices.conf") << "# no PCM devices\n";
    setenv("ALSA_CONFIG_PATH", (fs::current_path() / "no_devices.conf").c_str(), 1);
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        setenv("SDL_AUDIODRIVER", t.driver, 1);
        testing::internal::CaptureStderr();
        qor::MusicPlayer player = nullptr;
        qor::sdl_player_new(&player, nullptr);
        qor::sdl_control_message_send(player, qor::PLAYER_OPEN_FILE, t.path);
        qor::sdl_control_message_send(player, qor::PLAYER_PLAY, nullptr);
        EXPECT_EQ(Mix_PlayingMusic(), 0);
        qor::sdl_control_message_send(player, qor::PLAYER_STOP, nullptr);
        qor::sdl_player_delete(player);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(t.warning), std::string::npos) << err;
        EXPECT_NE(err.find("without music"), std::string::npos) << err;
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
}

// --- The window on SDL's dummy video driver

class Window : public testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        qor::reset_program_state();
    }
    void TearDown() override {
        if (sdl) qor::sdl_platform_close();
        qor::platform = &qor::headless_platform;
    }

    // Opens the platform and the shell's display on it.
    qor::WindowHandle open(const qor::PlayerSettings& settings) {
        std::string error;
        sdl = qor::sdl_platform_open(settings, &error);
        EXPECT_NE(sdl, nullptr) << error;
        if (!sdl) return nullptr;
        qor::platform = sdl;
        return qor::open_display(nullptr, 1);
    }

    Uint32 flags() const { return SDL_GetWindowFlags(qor::video_sdl_window()); }
    Size window_size() const {
        Size s{0, 0};
        SDL_GetWindowSize(qor::video_sdl_window(), &s.w, &s.h);
        return s;
    }

    // The picture as presented, read back from the renderer: 0x00RRGGBB.
    std::vector<uint32_t> shown(Size* size) const {
        SDL_Renderer* renderer = SDL_GetRenderer(qor::video_sdl_window());
        SDL_GetRendererOutputSize(renderer, &size->w, &size->h);
        std::vector<uint32_t> pixels(size_t(size->w) * size_t(size->h));
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_XRGB8888, pixels.data(),
                             size->w * 4);
        for (uint32_t& p : pixels) p &= 0xFFFFFF;
        return pixels;
    }

    bool take(qor::WindowMessage* m) const { return sdl->take_message(m); }

    // Through the shell's present_screen, as every frame of the demo goes.
    void present(const std::vector<uint32_t>& picture) const {
        qor::bitmap_info = {40, 320, -200, 1, 32, 0, 0, 15, 15, 0, 0};
        qor::window_dc = sdl->window_surface(qor::video_handle());
        qor::present_screen(picture.data());
    }

    const qor::Platform* sdl = nullptr;
};

void push_key(SDL_Keycode sym, Uint16 mod, Uint8 repeat = 0) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(qor::video_sdl_window());
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// 8x8 blocks of distinct colours.
std::vector<uint32_t> block_picture() {
    std::vector<uint32_t> p(qor::SCREEN_WORDS);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            const uint32_t bx = uint32_t(x / 8), by = uint32_t(y / 8);
            p[size_t(y * 320 + x)] =
                (bx * 6) << 16 | (by * 10) << 8 | ((bx + by) % 2 ? 0xFF : 0x40);
        }
    return p;
}

TEST_F(Window, NoDisplayGivesAReasonAndChangesNothing) {
    setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
    std::string error;
    EXPECT_EQ(qor::sdl_platform_open({}, &error), nullptr);
    EXPECT_NE(error.find("cannot open a display"), std::string::npos) << error;
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST_F(Window, FullScreenByDefaultWithTheShellsMode) {
    const qor::WindowHandle window = open({});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(qor::display_scale, 1.0f) << "320x200 is accepted at the first attempt";
    EXPECT_TRUE(flags() & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_FALSE(flags() & SDL_WINDOW_HIDDEN);
    EXPECT_EQ(window_size(), (Size{1024, 768})) << "the desktop's size";
    EXPECT_STREQ(SDL_GetWindowTitle(qor::video_sdl_window()), "QOR 1.0");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    // Back to the desktop: the picture leaves the screen, the cursor returns.
    EXPECT_EQ(sdl->change_display_mode(nullptr, 0), qor::DISPLAY_CHANGE_OK);
    EXPECT_FALSE(flags() & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_TRUE(flags() & SDL_WINDOW_HIDDEN);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(Window, WindowedAtTheLargestScaleThatFitsOrTheOneAsked) {
    struct Case {
        qor::PlayerSettings settings;
        Size window;
    };
    const Case cases[] = {
        {{false, 0, Aspect::Crt4x3, ScaleFilter::Auto, 60}, {960, 720}},
        {{false, 0, Aspect::Square16x10, ScaleFilter::Auto, 60}, {960, 600}},
        {{false, 2, Aspect::Square16x10, ScaleFilter::Auto, 60}, {640, 400}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::to_string(t.window.w) + "x" + std::to_string(t.window.h));
        ASSERT_NE(open(t.settings), nullptr);
        EXPECT_FALSE(flags() & SDL_WINDOW_FULLSCREEN_DESKTOP);
        EXPECT_EQ(window_size(), t.window);
        qor::sdl_platform_close();
        sdl = nullptr;
    }
}

// Every way to close: the window manager's close with the SDL_QUIT that
// follows it, Ctrl+C's SDL_QUIT alone, and Escape (held down, it repeats):
// one MSG_DESTROY, then the quit.
TEST_F(Window, ClosingIsOneDestroyThenQuit) {
    const auto wm_close = [] {
        SDL_Event close = {};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = SDL_GetWindowID(qor::video_sdl_window());
        SDL_PushEvent(&close);
    };
    const auto quit = [] {
        SDL_Event e = {};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    };
    const auto escape = [] {
        push_key(SDLK_ESCAPE, KMOD_NONE);
        push_key(SDLK_ESCAPE, KMOD_NONE, 1);
    };
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"window manager", [&] { wm_close(), quit(); }},
        {"Ctrl+C", quit},
        {"Escape", escape},
    };
    for (const auto& [what, close] : ways) {
        SCOPED_TRACE(what);
        const qor::WindowHandle window = open({});
        ASSERT_NE(window, nullptr);
        qor::WindowMessage m = {};
        EXPECT_FALSE(take(&m));
        close();
        ASSERT_TRUE(take(&m));
        EXPECT_EQ(m.window, window);
        EXPECT_EQ(m.message, qor::MSG_DESTROY);
        EXPECT_TRUE(flags() & SDL_WINDOW_HIDDEN) << "a destroyed window leaves the screen";
        sdl->dispatch_message(&m); // the shell's window_proc posts the quit
        ASSERT_TRUE(take(&m));
        EXPECT_EQ(m.message, qor::MSG_QUIT);
        EXPECT_EQ(m.wparam, 0u);
        EXPECT_FALSE(take(&m));
        qor::sdl_platform_close();
        sdl = nullptr;
    }
}

TEST_F(Window, OtherKeysDoNothingAndAltEnterTogglesFullScreen) {
    ASSERT_NE(open({}), nullptr);
    qor::WindowMessage m = {};
    push_key(SDLK_a, KMOD_NONE);
    push_key(SDLK_RETURN, KMOD_NONE);
    push_key(SDLK_F4, KMOD_LALT);
    SDL_Event click = {};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&click);
    EXPECT_FALSE(take(&m));
    EXPECT_TRUE(flags() & SDL_WINDOW_FULLSCREEN_DESKTOP);

    push_key(SDLK_RETURN, KMOD_LALT);
    EXPECT_FALSE(take(&m));
    EXPECT_FALSE(flags() & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_EQ(window_size(), (Size{960, 720})) << "the --window size";
    push_key(SDLK_RETURN, KMOD_LALT, 1); // held down: no repeat toggles
    EXPECT_FALSE(take(&m));
    EXPECT_FALSE(flags() & SDL_WINDOW_FULLSCREEN_DESKTOP);
    push_key(SDLK_KP_ENTER, KMOD_RALT);
    EXPECT_FALSE(take(&m));
    EXPECT_TRUE(flags() & SDL_WINDOW_FULLSCREEN_DESKTOP);

    // Out of full screen and back, the window keeps the size the user gave it.
    push_key(SDLK_RETURN, KMOD_LALT);
    EXPECT_FALSE(take(&m));
    SDL_SetWindowSize(qor::video_sdl_window(), 700, 500);
    push_key(SDLK_RETURN, KMOD_LALT);
    EXPECT_FALSE(take(&m));
    EXPECT_TRUE(flags() & SDL_WINDOW_FULLSCREEN_DESKTOP);
    push_key(SDLK_RETURN, KMOD_LALT);
    EXPECT_FALSE(take(&m));
    EXPECT_EQ(window_size(), (Size{700, 500}));
}

TEST_F(Window, SquarePixelsScaleByWholeNumbersExactly) {
    qor::PlayerSettings settings;
    settings.aspect = Aspect::Square16x10;
    ASSERT_NE(open(settings), nullptr);
    const std::vector<uint32_t> picture = block_picture();
    present(picture);

    Size size{0, 0};
    const std::vector<uint32_t> out = shown(&size);
    ASSERT_EQ(size, (Size{1024, 768}));
    // 3x: 960x600 centred at (32, 84); black around it.
    int32_t wrong = 0;
    for (int32_t y = 0; y < size.h; ++y)
        for (int32_t x = 0; x < size.w; ++x) {
            const int32_t sx = x - 32, sy = y - 84;
            const bool inside = sx >= 0 && sx < 960 && sy >= 0 && sy < 600;
            const uint32_t want = inside ? picture[size_t(sy / 3 * 320 + sx / 3)] : 0;
            if (out[size_t(y * size.w + x)] != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Window, FourThreeIsSharpBilinear) {
    ASSERT_NE(open({}), nullptr);
    const std::vector<uint32_t> picture = block_picture();
    present(picture);

    Size size{0, 0};
    const std::vector<uint32_t> out = shown(&size);
    ASSERT_EQ(size, (Size{1024, 768})); // a 4:3 screen: the box is the whole screen
    // Each 8x8 block covers 25.6 x 30.72 pixels: its middle is its own
    // colour, and every edge between two blocks blends at most one pixel
    // (a single smooth step from 320 wide would blend about three).
    for (int32_t by = 0; by < 25; ++by)
        for (int32_t bx = 0; bx < 40; ++bx) {
            const int32_t x = qor::trunc_to_int32(bx * 25.6 + 12.8),
                          y = qor::trunc_to_int32(by * 30.72 + 15.36);
            ASSERT_EQ(out[size_t(y * size.w + x)], picture[size_t(by * 8 * 320 + bx * 8)])
                << "block " << bx << ", " << by;
        }
    for (int32_t y : {15, 380, 760}) {
        int32_t blended = 0;
        for (int32_t x = 1; x < size.w - 1; ++x) {
            const uint32_t p = out[size_t(y * size.w + x)];
            const bool left = p == out[size_t(y * size.w + x - 1)];
            const bool right = p == out[size_t(y * size.w + x + 1)];
            if (!left && !right) ++blended;
        }
        EXPECT_LE(blended, 39) << "row " << y << ": 39 edges";
    }
}

TEST_F(Window, ClockAndSleep) {
    ASSERT_NE(open({}), nullptr);
    qor::ClockReading before = {}, after = {};
    sdl->read_clock(&before);
    sdl->sleep_ms(30);
    sdl->read_clock(&after);
    EXPECT_LT(before.milliseconds, 1000);
    EXPECT_LT(after.milliseconds, 1000);
    const int64_t elapsed =
        (after.seconds - before.seconds) * 1000 + after.milliseconds - before.milliseconds;
    EXPECT_GE(elapsed, 30);
}

// --- On a real X server, on one core

// The player full screen on Xvfb (1920x1080), confined with the X server to
// one core as tests/one_core.sh runs it: the first entries (501 counted
// frames, then 2.5 s with the strobe's sleeps, then 351 frames) end at their
// times on the clock the music started with, however many pictures the
// core manages to show.
TEST(OneCore, FirstEntriesEndOnTime) {
    if (!std::getenv("QOR_ONE_CORE")) GTEST_SKIP() << "run by tests/one_core.sh under Xvfb";
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    qor::reset_program_state();
    std::string error;
    const qor::Platform* sdl = qor::sdl_platform_open({}, &error);
    ASSERT_NE(sdl, nullptr) << error;
    qor::platform = sdl;
    const qor::WindowHandle window = qor::open_display(nullptr, 1);
    ASSERT_NE(window, nullptr);
    qor::demo_start(window, nullptr);
    const auto start = std::chrono::steady_clock::now();
    const uint32_t clock_start = qor::clock_prev_ms;
    struct End {
        int64_t wall_ms, paced_ms;
    };
    std::vector<End> ends;
    int64_t frames = 0;
    for (int32_t entry = 0; qor::scene_index <= 2;) {
        qor::WindowMessage m = {};
        while (sdl->take_message(&m)) sdl->dispatch_message(&m);
        qor::run_frame();
        ++frames;
        if (qor::scene_index == entry) continue;
        const auto wall = std::chrono::steady_clock::now() - start;
        ends.push_back({std::chrono::duration_cast<std::chrono::milliseconds>(wall).count(),
                        int64_t(qor::clock_ms - clock_start)});
        entry = qor::scene_index;
    }
    qor::demo_stop();
    qor::sdl_platform_close();
    qor::platform = &qor::headless_platform;

    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[0].paced_ms, 501 * 1000 / 60) << "501 frames at 60 fps";
    for (size_t e = 0; e < ends.size(); ++e) {
        std::printf("entry %zu ends at %lld ms, due at %lld ms\n", e, (long long)ends[e].wall_ms,
                    (long long)ends[e].paced_ms);
        EXPECT_NEAR(double(ends[e].wall_ms), double(ends[e].paced_ms), 250) << "entry " << e;
    }
    std::printf("%lld frames computed\n", (long long)frames);
}

} // namespace
