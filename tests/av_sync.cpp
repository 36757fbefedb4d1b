// av_sync: measures how far the real player's pictures are from its sound,
// from a recording of the sound server's output and samples of the screen
// taken on the same steady clock (CLOCK_MONOTONIC).
//
//   av_sync stamp OUT.raw OUT.stamps
//       copies the recording (s16le stereo) from stdin to OUT.raw and writes
//       "NS BYTES" per read: when the bytes so far had arrived
//   av_sync offsets REC.raw REC.stamps MUSIC.raw SCREEN.log SEQ ...
//       the offset at each strobe flash (presentations SEQ of the 60 fps
//       record, loading picture 1): the picture's appearance on the screen
//       (SCREEN.log: "NS SUM HASH" per grab, from x_window watch) against the
//       moment the recording has the music of the flash's time (MUSIC.raw:
//       the soundtrack decoded as the recording is, matched by its
//       envelope); prints "offset SEQ MS" per flash and "mean MS spread MS"
//   av_sync whole REC.raw REC.stamps MUSIC.raw SCREEN.log FPS
//       the same over the whole demo played at --fps FPS (in the folder
//       with data/): each picture told by its hash (the demo run headless
//       here gives every picture's), its
//       appearance against the moment the recording has the music of its
//       presentation slot; prints per chapter "chapter NAME pictures N
//       median MS min MS max MS" and exits 1 when a chapter has none
//   av_sync fade REC.raw
//       the RMS envelope of the recording in 10 ms windows; prints the
//       largest drop from one window to the next down to 50 dB below the
//       loudest, in dB, and exits 1 when it exceeds 10 dB (a step rather
//       than a fade; the music itself drops up to 7 dB) or the end is not
//       silent
// All raw audio is 44100 Hz, 2 channels, signed 16 bits.
#include "demo_timing.h"
#include "qor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr double RATE = 44100.0;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::vector<float> mono_of(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<float> out;
    int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame))
        out.push_back(0.5f * (float(frame[0]) + float(frame[1])));
    return out;
}

int stamp(const char* raw_path, const char* stamps_path) {
    std::FILE* raw = std::fopen(raw_path, "wb");
    std::FILE* stamps = std::fopen(stamps_path, "w");
    if (!raw || !stamps) return 1;
    std::vector<char> buffer(4096);
    int64_t total = 0;
    for (;;) {
        // read(), not fread(): each read returns what has come, so that its
        // time is the time those samples arrived.
        const ssize_t got = ::read(0, buffer.data(), buffer.size());
        if (got <= 0) break;
        const size_t n = size_t(got);
        const int64_t at = now_ns();
        std::fwrite(buffer.data(), 1, n, raw);
        total += int64_t(n);
        std::fprintf(stamps, "%lld %lld\n", static_cast<long long>(at),
                     static_cast<long long>(total));
        std::fflush(stamps);
    }
    std::fclose(raw);
    std::fclose(stamps);
    return 0;
}

// When the recording's first sample was made, in ns: a read can only come
// after its samples, so the earliest "arrival - duration so far" is the
// tightest bound.
double recording_start_ns(const char* stamps_path) {
    std::ifstream in(stamps_path);
    long long at = 0, bytes = 0;
    double start = 1e300;
    while (in >> at >> bytes) start = std::min(start, double(at) - double(bytes / 4) / RATE * 1e9);
    return start;
}

// RMS in 2 ms windows at every 1 ms.
std::vector<double> envelope(const std::vector<float>& samples) {
    std::vector<double> e;
    for (size_t i = 0; i + 88 <= samples.size(); i += 44) {
        double s = 0;
        for (size_t j = i; j < i + 88; ++j) s += double(samples[j]) * samples[j];
        e.push_back(std::sqrt(s / 88));
    }
    return e;
}

// Where the music's moment `music_s` (a time in the file) is in the
// recording, in s: the lag at which the file's envelope over WINDOW_S around
// it best matches the recording's (normalized cross-correlation, 1 ms steps,
// refined between steps by a parabola through the peak), searched within
// SEARCH_S of `near_s`. The sound of both is the same music decoded twice,
// so the peak is sharp; -1 when nothing matches (correlation below 0.8).
constexpr double WINDOW_S = 0.4, SEARCH_S = 0.3;
double heard_at_s(const std::vector<double>& recorded, const std::vector<double>& music,
                  double music_s, double near_s, double* match) {
    const long half = long(WINDOW_S * 1000);
    const long m0 = long(std::lround(music_s * 1000)) - half;
    if (m0 < 0 || size_t(m0 + 2 * half) > music.size()) return -1;
    double mean = 0;
    for (long k = 0; k < 2 * half; ++k) mean += music[size_t(m0 + k)];
    mean /= double(2 * half);
    double norm = 0;
    for (long k = 0; k < 2 * half; ++k)
        norm += (music[size_t(m0 + k)] - mean) * (music[size_t(m0 + k)] - mean);
    const long centre = long(std::lround(near_s * 1000)) - half;
    const long from = std::max(0L, centre - long(SEARCH_S * 1000));
    const long to = std::min(long(recorded.size()) - 2 * half, centre + long(SEARCH_S * 1000));
    std::vector<double> score;
    for (long r = from; r <= to; ++r) {
        double rm = 0;
        for (long k = 0; k < 2 * half; ++k) rm += recorded[size_t(r + k)];
        rm /= double(2 * half);
        double dot = 0, rn = 0;
        for (long k = 0; k < 2 * half; ++k) {
            const double a = music[size_t(m0 + k)] - mean, b = recorded[size_t(r + k)] - rm;
            dot += a * b;
            rn += b * b;
        }
        score.push_back(norm > 0 && rn > 0 ? dot / std::sqrt(norm * rn) : 0);
    }
    if (score.empty()) return -1;
    const size_t best = size_t(std::max_element(score.begin(), score.end()) - score.begin());
    *match = score[best];
    if (score[best] < 0.8) return -1;
    double step = 0;
    if (best > 0 && best + 1 < score.size()) {
        const double a = score[best - 1], b = score[best], c = score[best + 1];
        if (a - 2 * b + c < 0) step = 0.5 * (a - c) / (a - 2 * b + c);
    }
    return (double(from + long(best)) + step + double(half)) / 1000;
}

// A measured run: the recording's envelope and the steady-clock time of
// its first sample, the decoded soundtrack's envelope, and the grabs of the
// window (x_window watch: middle of the grab in ns, sum, hash).
struct Grab {
    long long at_ns;
    unsigned long long sum, hash;
};
struct Run {
    std::vector<double> recorded, music;
    double start_ns = 1e300;
    std::vector<Grab> screen;
};

// From REC.raw REC.stamps MUSIC.raw SCREEN.log; false (with a message)
// when any of them is empty.
bool load_run(char** argv, Run* run) {
    run->recorded = envelope(mono_of(argv[0]));
    run->start_ns = recording_start_ns(argv[1]);
    run->music = envelope(mono_of(argv[2]));
    std::ifstream in(argv[3]);
    Grab g;
    while (in >> g.at_ns >> g.sum >> g.hash) run->screen.push_back(g);
    if (run->recorded.empty() || run->music.empty() || run->screen.size() < 2 ||
        run->start_ns > 1e299) {
        std::fprintf(stderr, "av_sync: empty recording, music or screen log\n");
        return false;
    }
    return true;
}

int offsets(char** argv, int count, char** seqs) {
    Run run;
    if (!load_run(argv, &run)) return 1;
    const std::vector<double>& recorded = run.recorded;
    const std::vector<double>& music = run.music;
    const double start_ns = run.start_ns;
    // The picture before the flashes is the one shown most; each flash is a
    // change away from it.
    std::vector<unsigned long long> values;
    for (const Grab& g : run.screen) values.push_back(g.sum);
    std::sort(values.begin(), values.end());
    unsigned long long base = values[0];
    size_t best = 0;
    for (size_t i = 0; i < values.size();) {
        size_t j = i;
        while (j < values.size() && values[j] == values[i]) ++j;
        if (j - i > best) best = j - i, base = values[i];
        i = j;
    }
    std::vector<double> flashes_ns;
    const std::vector<Grab>& screen = run.screen;
    for (size_t i = 1; i < screen.size(); ++i)
        if (screen[i - 1].sum == base && screen[i].sum != base)
            flashes_ns.push_back(0.5 * double(screen[i - 1].at_ns + screen[i].at_ns));

    const qor_test::DemoTiming timing = qor_test::demo_timing(60, 2);
    std::vector<double> found;
    for (int k = 0; k < count; ++k) {
        const long seq = std::atol(seqs[k]);
        if (size_t(k) >= flashes_ns.size() || seq < 1 || size_t(seq) > timing.shown.size()) {
            std::fprintf(stderr, "av_sync: no flash %d on the screen\n", k + 1);
            return 1;
        }
        // The flash in the music's time, and where that moment was heard.
        const double flash_s = double(timing.shown[size_t(seq - 1)] - timing.music_start) / 60000;
        double match = 0;
        const double heard_s =
            heard_at_s(recorded, music, flash_s, (flashes_ns[size_t(k)] - start_ns) / 1e9, &match);
        if (heard_s < 0) {
            std::fprintf(stderr,
                         "av_sync: the music at flash %ld (%.3f s) is not in the recording "
                         "within %.0f ms of the flash (best match %.2f)\n",
                         seq, flash_s, SEARCH_S * 1000, match);
            return 1;
        }
        const double offset_ms = (flashes_ns[size_t(k)] - (start_ns + heard_s * 1e9)) / 1e6;
        std::printf("offset %ld %.1f\n", seq, offset_ms);
        found.push_back(offset_ms);
    }
    double mean = 0;
    for (const double f : found) mean += f;
    mean /= double(found.size());
    const auto [lo, hi] = std::minmax_element(found.begin(), found.end());
    std::printf("mean %.1f spread %.1f\n", mean, *hi - *lo);
    return 0;
}

// Every picture's hash as x_window watch hashes a 320x200 window showing
// it (FNV-1a, 64 bits, over the words 0x00RRGGBB): the demo run headless
// at its own rate.
std::vector<unsigned long long> picture_hashes() {
    std::vector<unsigned long long> hashes;
    qor::reset_program_state();
    qor::HeadlessConfig config;
    config.frame_sink = [&](const uint32_t* pixels, int32_t, int32_t) {
        unsigned long long hash = 0xcbf29ce484222325ull;
        for (int32_t i = 0; i < qor::SCREEN_WORDS; ++i)
            hash = (hash ^ (pixels[i] & 0xffffff)) * 0x100000001b3ull;
        hashes.push_back(hash);
    };
    qor::headless_configure(config);
    qor::platform = &qor::headless_platform;
    qor::run_program(nullptr, 1);
    return hashes;
}

int whole(char** argv) {
    Run run;
    if (!load_run(argv, &run)) return 1;
    const std::vector<double>& recorded = run.recorded;
    const std::vector<double>& music = run.music;
    const double start_ns = run.start_ns;
    const std::vector<Grab>& screen = run.screen;
    const int64_t fps = std::atol(argv[4]);
    const qor_test::DemoTiming timing = qor_test::demo_timing(60);
    const std::vector<unsigned long long> hashes = picture_hashes();
    if (fps <= 0 || hashes.size() != timing.shown.size()) {
        std::fprintf(stderr, "av_sync: --fps %lld, or %zu pictures headless against %zu timed\n",
                     static_cast<long long>(fps), hashes.size(), timing.shown.size());
        return 1;
    }
    // Each change on the screen to the hash of a picture shortly after the
    // last one found is that picture's appearance: within 40 changes of the
    // picture, since one held for hundreds of frames changes nothing on the
    // screen (a grab during an update, matching none, is passed over).
    struct Seen {
        size_t picture;
        double at_ns;
    };
    std::vector<Seen> seen;
    size_t last = 0;
    for (size_t i = 1; i < screen.size(); ++i) {
        if (screen[i].hash == screen[i - 1].hash) continue;
        for (size_t q = last + 1, changes = 0; q < hashes.size() && changes < 40; ++q) {
            if (hashes[q] == screen[i].hash) {
                seen.push_back({q, 0.5 * double(screen[i - 1].at_ns + screen[i].at_ns)});
                last = q;
                break;
            }
            if (hashes[q] != hashes[q - 1]) ++changes;
        }
    }
    // The moment each picture is due on the screen: the first presentation
    // slot at or after its time (at 60 its time itself), in the music's
    // seconds; where the recording has that music, from the lag found
    // every second of music and kept while the next is searched near it.
    const std::vector<qor::Chapter> chapters = qor::demo_chapters();
    struct Tally {
        std::vector<double> offsets;
    };
    std::vector<Tally> tally(chapters.size());
    const double end_s = double(timing.end - timing.music_start) / 60000;
    double lag_s = 0, lag_for_s = -10;
    bool have_lag = false;
    for (const Seen& v : seen) {
        const int64_t u = timing.shown[v.picture];
        const int64_t slot = fps == 60 ? u : (u * fps + 59999) / 60000 * 60000 / fps;
        const double music_s = double(slot - timing.music_start) / 60000;
        if (music_s < WINDOW_S || music_s > end_s - WINDOW_S) continue;
        if (!have_lag || music_s - lag_for_s >= 1) {
            double match = 0;
            const double near_s = have_lag ? music_s + lag_s : (v.at_ns - start_ns) / 1e9;
            const double heard_s = heard_at_s(recorded, music, music_s, near_s, &match);
            if (heard_s >= 0) {
                lag_s = heard_s - music_s;
                lag_for_s = music_s;
                have_lag = true;
            }
        }
        if (!have_lag) continue;
        const double offset_ms = (v.at_ns - (start_ns + (music_s + lag_s) * 1e9)) / 1e6;
        const int64_t ms = (u - timing.shown[0]) / 60;
        size_t c = 0;
        while (c + 1 < chapters.size() && chapters[c + 1].start_ms <= ms) ++c;
        tally[c].offsets.push_back(offset_ms);
    }
    int status = 0;
    for (size_t c = 0; c < chapters.size(); ++c) {
        std::vector<double>& o = tally[c].offsets;
        if (o.empty()) {
            std::printf("chapter %s pictures 0\n", chapters[c].name.c_str());
            status = 1;
            continue;
        }
        std::sort(o.begin(), o.end());
        std::printf("chapter %s pictures %zu median %.1f min %.1f max %.1f\n",
                    chapters[c].name.c_str(), o.size(), o[o.size() / 2], o.front(), o.back());
    }
    return status;
}

int fade(const char* path) {
    const std::vector<float> samples = mono_of(path);
    std::vector<double> db;
    for (size_t i = 0; i + 441 <= samples.size(); i += 441) {
        double s = 0;
        for (size_t j = i; j < i + 441; ++j) s += double(samples[j]) * samples[j];
        db.push_back(10 * std::log10(s / 441 / (32768.0 * 32768.0) + 1e-12));
    }
    if (db.empty()) return 1;
    // Drops are counted down to 50 dB below the loudest window; below that
    // the end may be cut.
    const double loudest = *std::max_element(db.begin(), db.end());
    double worst = 0;
    size_t at = 0;
    for (size_t i = 1; i < db.size(); ++i)
        if (db[i - 1] > loudest - 50 && db[i - 1] - db[i] > worst)
            worst = db[i - 1] - db[i], at = i;
    const bool silent_end = db.back() < loudest - 50;
    std::printf("largest drop %.1f dB at %.2f s of %.2f s, loudest %.1f dBFS, end %s\n", worst,
                double(at) / 100, double(db.size()) / 100, loudest,
                silent_end ? "silent" : "not silent");
    return worst > 10 || !silent_end ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "stamp" && argc == 4) return stamp(argv[2], argv[3]);
    if (command == "offsets" && argc >= 7) return offsets(argv + 2, argc - 6, argv + 6);
    if (command == "whole" && argc == 7) return whole(argv + 2);
    if (command == "fade" && argc == 3) return fade(argv[2]);
    std::fprintf(stderr, "usage: av_sync stamp OUT.raw OUT.stamps | offsets REC.raw REC.stamps "
                         "MUSIC.raw SCREEN.log SEQ ... | whole REC.raw REC.stamps MUSIC.raw "
                         "SCREEN.log FPS | fade REC.raw\n");
    return 2;
}
