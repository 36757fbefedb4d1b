#include "dsp.h"
#include "encode.h"
#include "instruments.h"
#include "master.h"
#include "render.h"
#include "score.h"

#include "qor.h"
#include "run_command.h"
#include "shell/headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qor::soundtrack;

std::vector<float> constant(size_t n, float value) {
    return std::vector<float>(n, value);
}

// Amplitude of the component at `hz` (single-bin DFT).
double amplitude_at(const std::vector<float>& x, double hz) {
    double c = 0.0, s = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = 2.0 * PI * hz * double(i) / SAMPLE_RATE;
        c += x[i] * std::cos(w);
        s += x[i] * std::sin(w);
    }
    return 2.0 * std::sqrt(c * c + s * s) / double(x.size());
}

// Frequency from the rising zero crossings, interpolated between samples.
double measured_hz(const std::vector<float>& x) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double at = double(i - 1) + x[i - 1] / double(x[i - 1] - x[i]);
            if (first < 0.0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    return crossings * SAMPLE_RATE / (last - first);
}

double db(double ratio) {
    return 20.0 * std::log10(ratio);
}

std::vector<float> tone(double hz, size_t n, double amplitude = 1.0, double phase = 0.0) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = float(amplitude * std::sin(2.0 * PI * hz * double(i) / SAMPLE_RATE + phase));
    return x;
}

TEST(Oscillator, PitchMeasuredFromTheOutputMatchesTheRequest) {
    for (Wave wave : {Wave::Sine, Wave::Saw, Wave::Pulse, Wave::Triangle}) {
        for (double hz : {55.0, 440.0, 1234.5, 3520.0}) {
            Oscillator osc;
            osc.wave = wave;
            osc.pulse_width = 0.3;
            std::vector<float> out(SAMPLE_RATE);
            osc.process(constant(out.size(), float(hz)).data(), out.data(), int(out.size()));
            EXPECT_NEAR(measured_hz(out), hz, hz * 1e-4) << "wave " << int(wave) << " at " << hz;
        }
    }
}

TEST(Oscillator, SawAndTriangleStayBandLimitedAndPulseHasNoDc) {
    // At 3 kHz the 10th saw harmonic (30 kHz) would fold to 14.1 kHz at 1/10
    // of the fundamental (-20 dB) without the polyBLEP; the 11th triangle
    // harmonic (33 kHz) would fold to 11.1 kHz at -42 dB without the polyBLAMP.
    struct Case {
        Wave wave;
        double alias_hz, limit_db;
    };
    for (const Case& c : {Case{Wave::Saw, 14100.0, -30.0}, Case{Wave::Triangle, 11100.0, -55.0}}) {
        Oscillator osc;
        osc.wave = c.wave;
        std::vector<float> out(SAMPLE_RATE);
        osc.process(constant(out.size(), 3000.0f).data(), out.data(), int(out.size()));
        EXPECT_LT(db(amplitude_at(out, c.alias_hz) / amplitude_at(out, 3000.0)), c.limit_db);
    }
    Oscillator pulse;
    pulse.wave = Wave::Pulse;
    pulse.pulse_width = 0.2;
    std::vector<float> out(SAMPLE_RATE);
    pulse.process(constant(out.size(), 100.0f).data(), out.data(), int(out.size()));
    double mean = 0.0;
    for (float v : out) mean += v;
    EXPECT_NEAR(mean / double(out.size()), 0.0, 1e-3);
}

TEST(Envelope, AttackDecayAndReleaseTakeTheirTimes) {
    Adsr env;
    env.attack = 0.01;
    env.decay = 0.2; // 60 dB toward the sustain level
    env.sustain = 0.5;
    env.release = 0.3; // 60 dB
    env.gate_on();
    std::vector<float> out(SAMPLE_RATE);
    env.process(out.data(), int(out.size()));
    EXPECT_EQ(out[0], float(1.0 / 441.0)); // the ramp starts from silence
    EXPECT_LT(out[438], 1.0f);             // attack: 441 samples
    EXPECT_NEAR(out[441], 1.0f, 2e-3);
    EXPECT_NEAR(out[441 + 8820], 0.5f + 0.5f * 1e-3f, 1e-4); // 0.2 s later: 60 dB closer
    env.gate_off();
    env.process(out.data(), int(out.size()));
    EXPECT_NEAR(out[13230 - 1] / 0.5f, 1e-3, 1e-4); // 0.3 s of release: -60 dB
    EXPECT_TRUE(env.idle());                        // ended below -100 dB, within 0.5 s
}

TEST(Filter, ResponseAtAndAroundTheCutoff) {
    struct Case {
        FilterMode mode;
        double probe_hz, expected_db, tolerance_db;
    };
    // 1 kHz cut-off, Butterworth q: -3 dB at the cut-off, 12 dB per octave
    // beyond; far from it the analogue response at tan-warped frequencies
    // (tan(pi f / fs) / tan(pi fc / fs): 8.964 at 8 kHz, 4.105 at 4 kHz).
    const Case cases[] = {
        {FilterMode::LowPass, 1000.0, -3.01, 0.05}, {FilterMode::LowPass, 100.0, 0.0, 0.05},
        {FilterMode::LowPass, 8000.0, -38.07, 0.1}, {FilterMode::HighPass, 1000.0, -3.01, 0.05},
        {FilterMode::HighPass, 10000.0, 0.0, 0.05}, {FilterMode::HighPass, 125.0, -36.15, 0.1},
        {FilterMode::BandPass, 1000.0, 0.0, 0.05},  {FilterMode::BandPass, 4000.0, -9.27, 0.1},
    };
    for (const Case& c : cases) {
        Svf f;
        f.mode = c.mode;
        f.set(1000.0, 0.7071);
        std::vector<float> x = tone(c.probe_hz, SAMPLE_RATE);
        f.process(x.data(), int(x.size()));
        const std::vector<float> settled(x.begin() + SAMPLE_RATE / 2, x.end());
        EXPECT_NEAR(db(amplitude_at(settled, c.probe_hz)), c.expected_db, c.tolerance_db)
            << "mode " << int(c.mode) << " at " << c.probe_hz << " Hz";
    }
}

TEST(Master, TruePeakSeesBetweenTheSamples) {
    // A quarter-rate sine sampled 45 degrees off its crests: samples reach
    // only 0.707, the waveform 1.0.
    StereoBuffer b(4096);
    b.left = tone(SAMPLE_RATE / 4.0, 4096, 1.0, PI / 4.0);
    for (size_t i = 0; i < 256; ++i) { // faded in and out: no edge overshoot
        const float fade = float(0.5 - 0.5 * std::cos(PI * double(i) / 256.0));
        b.left[i] *= fade;
        b.left[4095 - i] *= fade;
    }
    float sample_peak = 0.0f;
    for (float v : b.left) sample_peak = std::max(sample_peak, std::abs(v));
    EXPECT_NEAR(sample_peak, 0.7071f, 1e-3);
    EXPECT_NEAR(true_peak(b), 1.0, 0.01);
}

TEST(Master, LimiterHoldsTheCeilingAndLeavesQuietPartsAlone) {
    const size_t n = SAMPLE_RATE;
    StereoBuffer b(n);
    b.left = tone(441.0, n, 0.25);
    b.right = tone(SAMPLE_RATE / 4.0, n, 0.25, PI / 4.0);
    for (size_t i = 20000; i < 24000; ++i) { // a burst 8x louder, peaks between samples
        b.left[i] *= 8.0f;
        b.right[i] *= 8.0f;
    }
    const StereoBuffer before = b;
    const double ceiling = db_to_gain(-1.0);
    limit(b, ceiling);
    EXPECT_LE(true_peak(b), ceiling * 1.002);
    EXPECT_EQ(b.left[1000], before.left[1000]);           // far before the burst: untouched
    EXPECT_NEAR(b.left[40000], before.left[40000], 1e-6); // recovered long after it
    EXPECT_LT(std::abs(b.left[19990]), std::abs(before.left[19990])); // lookahead: already lower
}

TEST(Master, LoudnessOfReferenceSines) {
    // BS.1770 calibration: a 997 Hz sine at full scale in one channel reads
    // -3.01 LUFS; the same in both channels at -20 dBFS reads -20.0.
    StereoBuffer one(4 * SAMPLE_RATE), both(4 * SAMPLE_RATE);
    one.left = tone(997.0, one.size());
    both.left = both.right = tone(997.0, both.size(), 0.1);
    EXPECT_NEAR(integrated_loudness(one), -3.01, 0.05);
    EXPECT_NEAR(integrated_loudness(both), -20.0, 0.05);
}

TEST(Instruments, NotesStartAndEndWithoutClicks) {
    const Score score = compose();
    for (const Track& track : score.tracks) {
        NoteEvent note{0.0, 0.3, 57, 1.0f, 1.0f};
        std::unique_ptr<Voice> voice = make_voice(track, note, 42);
        std::vector<float> l(size_t(SAMPLE_RATE * (note.length + MAX_TAIL_SECONDS))), r(l.size());
        size_t end = 0;
        for (bool sounding = true; sounding && end + BLOCK <= l.size(); end += BLOCK)
            sounding = voice->render(l.data() + end, r.data() + end, BLOCK);
        ASSERT_LT(end, l.size()) << track.name << " never falls silent";
        float loudest = 0.0f;
        for (float v : l) loudest = std::max(loudest, std::abs(v));
        EXPECT_GT(loudest, 0.01f) << track.name;
        EXPECT_LT(std::abs(l[0]), 0.01f * loudest) << track.name << " starts with a step";
        EXPECT_LT(std::abs(l[end - 1]), 1e-3f * loudest) << track.name << " stops abruptly";
    }
}

// Seconds from the start of the music at which each timeline entry shows its
// first frame, at 60 fps on the virtual clock (NaN for a set-up, which shows
// none), then the moment the music is stopped; empty if the demo did not run
// to its end.
std::vector<double> picture_changes();

// The sections start where the timeline changes the picture, so moving an
// entry fails here instead of leaving the music off its pictures.
TEST(Score, SectionsLandOnTheirPictures) {
    const std::vector<double> shown = picture_changes();
    ASSERT_EQ(shown.size(), size_t(qor::TIMELINE_LENGTH + 1)) << "the demo did not run to its end";
    struct Section {
        double beat;
        int32_t entry; // TIMELINE_LENGTH: the music stops
    };
    for (const Section& c : {Section{0, 2},
                             {22, 5},
                             {48, 8},
                             {91, 13},
                             {121, 14},
                             {129, 17},
                             {164, 20},
                             {198, 36},
                             {201, 37},
                             {209, 38},
                             {213, qor::TIMELINE_LENGTH}})
        EXPECT_NEAR(beat_time(c.beat), shown[size_t(c.entry)], 1e-9)
            << "beat " << c.beat << ", entry " << c.entry;
    // A crash greets each of the eight parade objects (entries 20, 22, ... 34).
    const Score score = compose();
    std::vector<double> crashes;
    for (const Track& t : score.tracks)
        if (t.instrument == Instrument::Crash)
            for (const NoteEvent& n : t.notes) crashes.push_back(n.start);
    for (int object = 0; object < 8; ++object) {
        const double at = shown[size_t(20 + 2 * object)];
        double nearest = 1e9;
        for (double c : crashes) nearest = std::min(nearest, std::abs(c - at));
        EXPECT_LT(nearest, 0.012) << "object " << object;
    }
    // Everything has ended three seconds before the end of the piece, so the
    // tail rings out; the piece outlasts the timeline (117.57 s) by a few seconds.
    for (const Track& t : score.tracks)
        for (const NoteEvent& n : t.notes) {
            EXPECT_GE(n.start, 0.0) << t.name;
            EXPECT_LE(n.start + n.length, score.length_seconds - 3.0) << t.name;
        }
    EXPECT_GT(score.length_seconds, 119.0);
    EXPECT_LT(score.length_seconds, 125.0);
}

uint64_t fnv1a(const void* data, size_t bytes) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < bytes; ++i)
        h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    return h;
}

TEST(Render, AnExcerptRendersToTheSameSamplesEveryTime) {
    // 1.5 s of the full beat, where every instrument plays.
    const Score score = compose();
    uint64_t hashes[2];
    for (uint64_t& h : hashes) {
        StereoBuffer mix = render_mix(score, 100.0, 101.5);
        limit(mix, db_to_gain(-1.0));
        const std::vector<int16_t> pcm = dither_to_pcm16(mix, 7);
        h = fnv1a(pcm.data(), pcm.size() * sizeof(int16_t));
        double energy = 0.0;
        for (float v : mix.left) {
            ASSERT_TRUE(std::isfinite(v));
            energy += double(v) * v;
        }
        EXPECT_GT(energy / double(mix.size()), 1e-4);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

// Runs ffmpeg on the finished file and returns everything it printed.
std::string ffmpeg(const std::string& args) {
    const std::string command = std::string(QOR_FFMPEG) + " -nostdin -hide_banner -nostats -i " +
                                QOR_SOUNDTRACK_MP3 + " " + args;
    return qor_test::run_command(command);
}

double number_after(const std::string& text, const std::string& label) {
    const size_t at = text.rfind(label);
    return at == std::string::npos ? NAN : std::atof(text.c_str() + at + label.size());
}

TEST(Soundtrack, FinishedFileHasTheLengthLoudnessAndPeakOfThePiece) {
    // Decoded with the encoder delay and padding trimmed (the LAME tag), the
    // file holds exactly the rendered samples.
    const std::string pcm = ffmpeg("-f s16le -acodec pcm_s16le - 2>/dev/null");
    const size_t frames = pcm.size() / 4;
    EXPECT_EQ(frames, size_t(sample_count(compose().length_seconds)));
    double sum[2] = {0.0, 0.0};
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) {
            int16_t v;
            std::memcpy(&v, pcm.data() + 4 * i + 2 * size_t(c), 2);
            sum[c] += v / 32768.0;
        }
    EXPECT_LT(std::abs(sum[0] / double(frames)), 1e-4); // no DC offset
    EXPECT_LT(std::abs(sum[1] / double(frames)), 1e-4);

    const std::string report = ffmpeg("-af ebur128=peak=true -f null - 2>&1");
    const double integrated = number_after(report, "I:");
    const double peak = number_after(report, "Peak:");
    EXPECT_NEAR(integrated, -14.0, 1.0)
        << report.substr(report.size() > 600 ? report.size() - 600 : 0);
    EXPECT_LE(peak, -1.0);
}

// The lossless render is the MP3's source, in step with it: the same
// number of samples, and the MP3 decoded lies on it at lag 0 with only the
// coder's noise between them. A lag here would move every captured video's
// sound against its pictures.
TEST(Soundtrack, LosslessRenderIsTheMp3sSourceSampleForSample) {
    const std::string mp3 = ffmpeg("-f s16le -acodec pcm_s16le - 2>/dev/null");
    const std::string command = std::string(QOR_FFMPEG) + " -nostdin -v error -i " +
                                QOR_SOUNDTRACK_FLAC + " -f s16le -acodec pcm_s16le -";
    int status = -1;
    const std::string flac = qor_test::run_command(command, &status);
    ASSERT_EQ(status, 0) << command;
    ASSERT_EQ(flac.size(), mp3.size());
    ASSERT_EQ(flac.size() / 4, size_t(sample_count(compose().length_seconds)));
    const auto sample = [](const std::string& pcm, ptrdiff_t i) {
        int16_t v;
        std::memcpy(&v, pcm.data() + 2 * i, 2);
        return double(v);
    };
    // Left channel, ten seconds from 30 s on, against lags of +-40 samples.
    const ptrdiff_t from = 2 * 30 * 44100, count = 10 * 44100;
    double best = -1, at_zero = 0, signal = 0, noise = 0;
    int best_lag = 99;
    for (int lag = -40; lag <= 40; ++lag) {
        double sum = 0;
        for (ptrdiff_t i = 0; i < count; ++i)
            sum += sample(flac, from + 2 * i) * sample(mp3, from + 2 * (i + lag));
        if (sum > best) best = sum, best_lag = lag;
        if (lag == 0) at_zero = sum;
    }
    for (ptrdiff_t i = 0; i < count; ++i) {
        const double a = sample(flac, from + 2 * i), b = sample(mp3, from + 2 * i);
        signal += a * a;
        noise += (a - b) * (a - b);
    }
    EXPECT_EQ(best_lag, 0);
    EXPECT_EQ(best, at_zero);
    EXPECT_GT(10 * std::log10(signal / noise), 20.0) << "the MP3 is not the FLAC's music";
}

// Moments of the demo at 60 fps on the virtual clock, in seconds from the
// start of the music: when the black rows (entry 38) first show, and when the
// music is stopped.
struct DemoMoments {
    double black_rows = NAN, stop = NAN;
    std::vector<double> shown = std::vector<double>(size_t(qor::TIMELINE_LENGTH), NAN);
};

uint64_t clock_ms() {
    qor::ClockReading now{};
    qor::headless_platform.read_clock(&now);
    return uint64_t(now.seconds) * 1000 + now.milliseconds;
}

uint64_t play_ms, stop_ms;

void timed_player_message(qor::MusicPlayer player, int32_t message, const char* argument) {
    if (message == qor::PLAYER_PLAY) play_ms = clock_ms();
    if (message == qor::PLAYER_STOP) stop_ms = clock_ms();
    qor::headless_platform.control_message_send(player, message, argument);
}

DemoMoments demo_moments() {
    qor::Platform timed = qor::headless_platform;
    timed.control_message_send = timed_player_message;
    std::vector<uint64_t> shown_ms(size_t(qor::TIMELINE_LENGTH), 0);
    qor::HeadlessConfig config;
    config.fps = 60;
    config.frame_sink = [&](const uint32_t*, int32_t, int32_t) {
        // The loading picture comes before the music.
        if (play_ms != 0 && shown_ms[size_t(qor::scene_index)] == 0)
            shown_ms[size_t(qor::scene_index)] = clock_ms();
    };
    qor::reset_program_state();
    qor::headless_configure(config);
    qor::platform = &timed;
    play_ms = stop_ms = 0;
    const int32_t status = qor::run_program(nullptr, 1);
    qor::platform = &qor::headless_platform;
    DemoMoments m;
    const uint64_t black_rows_ms = shown_ms[38];
    if (status != 0 || play_ms == 0 || black_rows_ms == 0 || stop_ms == 0) return m;
    for (size_t e = 0; e < shown_ms.size(); ++e)
        if (shown_ms[e] != 0) m.shown[e] = double(shown_ms[e] - play_ms) / 1000.0;
    m.black_rows = m.shown[38];
    m.stop = double(stop_ms - play_ms) / 1000.0;
    return m;
}

std::vector<double> picture_changes() {
    const DemoMoments m = demo_moments();
    if (std::isnan(m.stop)) return {};
    std::vector<double> changes = m.shown;
    changes.push_back(m.stop);
    return changes;
}

// Momentary loudness (400 ms) of the finished file from `seconds` on.
double momentary_lufs(double seconds) {
    const int first = sample_count(seconds), last = sample_count(seconds + 0.4);
    const std::string report =
        ffmpeg("-af atrim=start_sample=" + std::to_string(first) +
               ":end_sample=" + std::to_string(last) + ",ebur128 -f null - 2>&1");
    return number_after(report, "I:");
}

// The demo stops the music when its timeline ends: the last chord must land
// with the black rows and its tail must have gone by then, or the stop cuts
// the music off while it is still sounding.
TEST(Soundtrack, LastChordLandsWithTheBlackRowsAndHasDecayedWhenTheMusicStops) {
    const DemoMoments at = demo_moments();
    ASSERT_FALSE(std::isnan(at.stop)) << "the demo did not run to its end";
    struct Case {
        const char* moment;
        double from;
        double above, below; // LUFS
    };
    for (const Case& c : {Case{"black rows", at.black_rows, -20.0, 0.0},
                          Case{"music stops", at.stop - 0.4, -HUGE_VAL, -40.0}}) {
        const double lufs = momentary_lufs(c.from);
        EXPECT_GT(lufs, c.above) << c.moment << ": the 400 ms from " << c.from << " s";
        EXPECT_LT(lufs, c.below) << c.moment << ": the 400 ms from " << c.from << " s";
    }
}

} // namespace
