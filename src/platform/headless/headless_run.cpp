// The headless run: frame counts and last-frame hashes per timeline entry on
// standard output, PNG snapshots of chosen frames, and the hash of every
// presented frame, one line "SEQ ENTRY HASH" each: SEQ counts presentations
// from 1 (the loading picture, ENTRY -1), HASH is frame_hash in 16 lowercase
// hex digits.
#include "platform/headless/headless_run.h"

#include "app/driver.h"
#include "os/interrupt.h"
#include "platform/headless/snapshots.h"
#include "qor.h"
#include "shell/headless.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace qor {

namespace {

namespace fs = std::filesystem;

// Frame counts and last-frame hashes per timeline entry, the pictures of each
// entry's first frame, the frame halfway through its duration and its last
// frame, and, if asked, the hash of every presented frame. Without the
// per-frame list only the frames the report prints are hashed: the latest
// presentation is kept and hashed when the next entry presents or the run ends.
struct HeadlessReport {
    struct Entry {
        int64_t frames = 0;
        uint64_t last_hash = 0;
        std::vector<uint32_t> pictures[3]; // first, middle, last
    };
    std::vector<Entry> entries = std::vector<Entry>(TIMELINE_LENGTH);
    bool keep_pictures = false;
    std::FILE* frame_hashes = nullptr; // "SEQ ENTRY HASH" per presentation
    uint64_t final_hash = 0;

    int64_t presents = 0;
    int32_t latest_entry = -1; // the entry of the kept picture; -1: none kept
    std::vector<uint32_t> latest = std::vector<uint32_t>(SCREEN_WORDS);

    void finish_entry() {
        if (latest_entry < 0) return;
        entries[size_t(latest_entry)].last_hash = final_hash = frame_hash(latest.data());
        latest_entry = -1;
    }

    // --start: nothing is recorded before the picture on the screen at
    // start_units (demo clock units, presents * 1000 + slept ms * fps), or
    // before the first picture of entry start_entry; the picture before the
    // first one past start_units waits in `held` until it is known to be it.
    int64_t start_units = -1;
    int32_t start_entry = -1;
    bool started = true;
    struct Held {
        int64_t seq = 0;
        int32_t entry = -1, counter = 0;
        std::vector<uint32_t> pixels;
    } held;
    int32_t first_entry = 0; // of the record

    void presented(const uint32_t* pixels, int64_t units) {
        ++presents;
        // The loading picture of start-up comes before the first entry.
        const int32_t entry = presents == 1 ? -1 : scene_index;
        if (!started && start_entry >= 0 && entry >= start_entry) started = true;
        if (!started && start_units >= 0 && units > start_units && !held.pixels.empty()) {
            started = true;
            take(held.pixels.data(), held.seq, held.entry, held.counter);
        }
        if (started) {
            take(pixels, presents, entry, scene_counter);
        } else if (start_units >= 0) {
            held.pixels.assign(pixels, pixels + SCREEN_WORDS);
            held.seq = presents;
            held.entry = entry;
            held.counter = scene_counter;
        }
    }

    // A start past the end: the record is the last picture.
    void end_of_run() {
        if (started || held.pixels.empty()) return;
        started = true;
        take(held.pixels.data(), held.seq, held.entry, held.counter);
    }

    void take(const uint32_t* pixels, int64_t seq, int32_t entry, int32_t counter) {
        if (first_entry < 0) first_entry = std::max(entry, 0);
        if (frame_hashes)
            std::fprintf(frame_hashes, "%" PRId64 " %d %016" PRIx64 "\n", seq, entry,
                         frame_hash(pixels));
        if (entry < 0) return;
        if (entry != latest_entry) finish_entry();
        latest.assign(pixels, pixels + SCREEN_WORDS);
        latest_entry = entry;
        Entry& e = entries[size_t(entry)];
        ++e.frames;
        if (!keep_pictures) return;
        const auto keep = [&](std::vector<uint32_t>& p) {
            p.assign(pixels, pixels + SCREEN_WORDS);
        };
        if (e.frames == 1) keep(e.pictures[0]);
        if (e.pictures[1].empty() && counter >= timeline[entry].duration / 2) keep(e.pictures[1]);
        keep(e.pictures[2]);
    }
};

const char* interrupted_by() {
    return interrupt_requested() ? interrupt_signal_name(interrupt_signal()) : nullptr;
}

} // namespace

int run_headless(const Options& o) {
    // The snapshot folder is made before the run, so that one that cannot be
    // made is said at once and not after minutes of frames.
    if (!o.snapshots.empty()) {
        std::error_code ec;
        fs::create_directories(o.snapshots, ec);
        if (!ec && !fs::is_directory(o.snapshots, ec))
            ec = std::make_error_code(std::errc::not_a_directory);
        if (ec) {
            std::fprintf(stderr, "qor: --snapshots %s: cannot make the folder: %s\n",
                         o.snapshots.c_str(), ec.message().c_str());
            return 1;
        }
    }
    HeadlessReport report;
    report.keep_pictures = !o.snapshots.empty();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> hashes(nullptr, std::fclose);
    if (!o.frame_hashes.empty()) {
        hashes.reset(std::fopen(o.frame_hashes.c_str(), "w"));
        if (!hashes) {
            std::fprintf(stderr, "qor: --frame-hashes %s: %s\n", o.frame_hashes.c_str(),
                         std::strerror(errno));
            return 1;
        }
        report.frame_hashes = hashes.get();
    }
    if (o.start.chapter > 0) {
        // The chapter's first entry, at this run's rate.
        int32_t e = 0, c = -1;
        for (; e < TIMELINE_LENGTH; ++e)
            if ((e == 0 || chapter_name(e) != chapter_name(e - 1)) && ++c == o.start.chapter) break;
        report.start_entry = e;
        report.started = false;
        report.first_entry = -1;
    } else if (o.start.ms > 0) {
        report.start_units = 1000 + o.start.ms * o.fps; // the loading picture at 1000
        report.started = false;
        report.first_entry = -1;
    }
    HeadlessConfig config;
    config.fps = o.fps;
    config.frame_sink = [&](const uint32_t* pixels, int32_t, int32_t) {
        const HeadlessRecord& r = headless_record();
        report.presented(pixels, r.presents * 1000 + int64_t(r.slept_ms) * o.fps);
    };
    config.interrupted = interrupt_requested;
    interrupt_install();
    headless_configure(config);
    platform = &headless_platform;
    const int32_t status = run_program(nullptr, SHOW_NORMAL);
    if (status != 0) return status;
    report.end_of_run();
    report.finish_entry();
    if (hashes) {
        const bool written = !std::ferror(hashes.get());
        if (std::fclose(hashes.release()) != 0 || !written) {
            std::fprintf(stderr, "qor: --frame-hashes %s: %s\n", o.frame_hashes.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    // Interrupted, the run ends as with a closed window; snapshots of a run
    // that did not finish would be a partial set, so none are written.
    if (interrupt_requested() && report.keep_pictures) {
        std::fprintf(stderr, "qor: interrupted by %s; no snapshots written\n", interrupted_by());
        return 1;
    }
    // The list of frame hashes of an interrupted run stops short of the end.
    if (interrupt_requested() && report.frame_hashes) {
        std::fprintf(stderr, "qor: interrupted by %s; %s holds only the frames shown before\n",
                     interrupted_by(), o.frame_hashes.c_str());
        return 1;
    }

    // With --start, the entries from the one the record begins in.
    for (int32_t i = std::max(report.first_entry, 0); i < TIMELINE_LENGTH; ++i) {
        const HeadlessReport::Entry& e = report.entries[size_t(i)];
        const bool setup = timeline[i].mode == TIMING_FRAMES && timeline[i].duration == 0;
        if (setup)
            std::printf("entry %2d  frames %5d  set-up\n", i, 1);
        else
            std::printf("entry %2d  frames %5" PRId64 "  last %016" PRIx64 "\n", i, e.frames,
                        e.last_hash);
    }
    std::printf("last frame %016" PRIx64 "\n", report.final_hash);
    // The report is the run's result: a write that failed is a failed run.
    if (finish_standard_output(0) != 0) return 1;

    if (report.keep_pictures) {
        for (int32_t i = 0; i < TIMELINE_LENGTH; ++i) {
            const HeadlessReport::Entry& e = report.entries[size_t(i)];
            const char* names[3] = {"first", "middle", "last"};
            for (int k = 0; k < 3; ++k) {
                if (e.pictures[k].empty()) continue;
                char name[64];
                std::snprintf(name, sizeof name, "entry%02d_%s.png", i, names[k]);
                std::string error;
                const std::string path = (fs::path(o.snapshots) / name).string();
                if (!write_png(path, e.pictures[k].data(), &error)) {
                    std::fprintf(stderr, "qor: %s\n", error.c_str());
                    return 1;
                }
                if (interrupt_requested()) {
                    std::fprintf(stderr, "qor: interrupted by %s; snapshots left unfinished\n",
                                 interrupted_by());
                    return 1;
                }
            }
        }
    }
    return 0;
}

} // namespace qor
