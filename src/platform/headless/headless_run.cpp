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

    void presented(const uint32_t* pixels) {
        ++presents;
        // The loading picture of start-up comes before the first entry.
        const int32_t entry = presents == 1 ? -1 : scene_index;
        if (frame_hashes)
            std::fprintf(frame_hashes, "%" PRId64 " %d %016" PRIx64 "\n", presents, entry,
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
        if (e.pictures[1].empty() && scene_counter >= timeline[scene_index].duration / 2)
            keep(e.pictures[1]);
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
    HeadlessConfig config;
    config.fps = o.fps;
    config.frame_sink = [&](const uint32_t* pixels, int32_t, int32_t) { report.presented(pixels); };
    config.interrupted = interrupt_requested;
    interrupt_install();
    headless_configure(config);
    platform = &headless_platform;
    const int32_t status = run_program(nullptr, SHOW_NORMAL);
    if (status != 0) return status;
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

    for (int32_t i = 0; i < TIMELINE_LENGTH; ++i) {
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
