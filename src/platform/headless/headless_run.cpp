// The headless run: frame counts and last-frame hashes per timeline entry on
// standard output, PNG snapshots of chosen frames, and the hash of every
// presented frame, one line "SEQ ENTRY HASH" each: SEQ counts presentations
// from 1 (the loading picture, ENTRY -1), HASH is frame_hash in 16 lowercase
// hex digits. The hashes and the pictures are made by worker threads
// (--threads) and written in order, each file through a part file renamed
// when whole.
#include "platform/headless/headless_run.h"

#include "app/driver.h"
#include "os/interrupt.h"
#include "os/ordered_work.h"
#include "os/part_file.h"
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
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace qor {

namespace {

namespace fs = std::filesystem;

// 320x200 frames copied for the workers, given back once their line is
// written; taken and given back on the demo's thread only.
struct FrameCopies {
    std::vector<std::shared_ptr<std::vector<uint32_t>>> spare;

    std::shared_ptr<std::vector<uint32_t>> take(const uint32_t* pixels) {
        std::shared_ptr<std::vector<uint32_t>> copy;
        if (spare.empty()) {
            copy = std::make_shared<std::vector<uint32_t>>(pixels, pixels + SCREEN_WORDS);
        } else {
            copy = spare.back();
            spare.pop_back();
            std::copy(pixels, pixels + SCREEN_WORDS, copy->begin());
        }
        return copy;
    }
};

// Frame counts and last-frame hashes per timeline entry, the pictures of each
// entry's first frame, the frame halfway through its duration and its last
// frame, and, if asked, the hash of every presented frame. Without the
// per-frame list only the frames the report prints are hashed: the latest
// presentation is kept and hashed when the next entry presents or the run ends.
// The per-frame hashes are computed by the workers, and their lines written
// (and the entries' last hashes taken) in presentation order.
struct HeadlessReport {
    struct Entry {
        int64_t frames = 0;
        uint64_t last_hash = 0;
        std::vector<uint32_t> pictures[3]; // first, middle, last
    };
    std::vector<Entry> entries = std::vector<Entry>(TIMELINE_LENGTH);
    bool keep_pictures = false;
    PartFile* frame_hashes = nullptr; // "SEQ ENTRY HASH" per presentation
    OrderedWork* work = nullptr;
    FrameCopies copies;
    uint64_t final_hash = 0;

    int64_t presents = 0;
    int32_t latest_entry = -1; // the entry of the kept picture; -1: none kept
    std::vector<uint32_t> latest = std::vector<uint32_t>(SCREEN_WORDS);

    void finish_entry() {
        if (latest_entry < 0) return;
        entries[size_t(latest_entry)].last_hash = final_hash = frame_hash(latest.data());
        latest_entry = -1;
    }

    // Frames waiting for their hash, FRAME_HASH_LANES at a time (hashed side
    // by side), with their presentation number and entry.
    struct Waiting {
        std::shared_ptr<std::vector<uint32_t>> copy;
        int64_t seq;
        int32_t entry;
    };
    std::vector<Waiting> waiting;

    void hash_waiting() {
        if (waiting.empty()) return;
        auto group = std::make_shared<std::vector<Waiting>>(std::move(waiting));
        waiting.clear();
        auto hashes = std::make_shared<std::vector<uint64_t>>(group->size());
        work_submit(
            work,
            [group, hashes] {
                const uint32_t* frames[FRAME_HASH_LANES];
                for (size_t k = 0; k < group->size(); ++k) frames[k] = (*group)[k].copy->data();
                qor::frame_hashes(frames, int32_t(group->size()), hashes->data());
            },
            [this, group, hashes] {
                for (size_t k = 0; k < group->size(); ++k) {
                    const Waiting& w = (*group)[k];
                    char line[64];
                    const int n =
                        std::snprintf(line, sizeof line, "%" PRId64 " %d %016" PRIx64 "\n", w.seq,
                                      w.entry, (*hashes)[k]);
                    part_file_write(frame_hashes, line, size_t(n));
                    copies.spare.push_back(w.copy);
                    // In presentation order: the last one of an entry stays.
                    if (w.entry >= 0)
                        entries[size_t(w.entry)].last_hash = final_hash = (*hashes)[k];
                }
            });
    }

    void hash_line(const uint32_t* pixels, int64_t seq, int32_t entry) {
        waiting.push_back({copies.take(pixels), seq, entry});
        if (int32_t(waiting.size()) == FRAME_HASH_LANES) hash_waiting();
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
        if (frame_hashes) hash_line(pixels, seq, entry);
        if (entry < 0) return;
        // Every frame's hash gives the entries' last ones too.
        if (!frame_hashes) {
            if (entry != latest_entry) finish_entry();
            latest.assign(pixels, pixels + SCREEN_WORDS);
            latest_entry = entry;
        }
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

int fail(const std::string& why) {
    std::fprintf(stderr, "qor: %s\n", why.c_str());
    return 1;
}

// The snapshots of every entry, encoded and written by the workers; the
// first failure in entry order is the one said (the pictures before it stay,
// each whole). Interrupted, the set would be partial: those written go.
int write_snapshots(const HeadlessReport& report, const std::string& folder, OrderedWork* work) {
    std::string first_error;
    std::vector<std::string> written;
    bool stopped = false;
    for (int32_t i = 0; i < TIMELINE_LENGTH && !stopped; ++i) {
        const HeadlessReport::Entry& e = report.entries[size_t(i)];
        const char* names[3] = {"first", "middle", "last"};
        for (int k = 0; k < 3 && !stopped; ++k) {
            if (e.pictures[k].empty()) continue;
            char name[64];
            std::snprintf(name, sizeof name, "entry%02d_%s.png", i, names[k]);
            const std::string path = (fs::path(folder) / name).string();
            auto error = std::make_shared<std::string>();
            const uint32_t* pixels = e.pictures[k].data();
            work_submit(
                work, [path, pixels, error] { write_png(path, pixels, error.get()); },
                [error, path, &first_error, &written] {
                    if (error->empty()) written.push_back(path);
                    if (first_error.empty()) first_error = *error;
                });
            stopped = !first_error.empty() || interrupt_requested();
        }
    }
    work_drain(work);
    if (!first_error.empty()) return fail(first_error);
    if (interrupt_requested()) {
        std::error_code ec;
        for (const std::string& path : written) fs::remove(path, ec);
        return fail(std::string("interrupted by ") + interrupted_by() + "; no snapshots written");
    }
    return 0;
}

} // namespace

bool in_data_folder(const std::string& path) {
    // Both as written and with links resolved: a data folder of links, or a
    // link to it, still holds the files the run reads.
    std::error_code ec;
    const fs::path data_here = fs::absolute("data", ec).lexically_normal();
    if (ec || !fs::is_directory(data_here, ec)) return false;
    const fs::path data_real = fs::canonical(data_here, ec);
    const fs::path path_here = fs::absolute(path, ec).lexically_normal();
    const fs::path path_real = fs::weakly_canonical(path_here, ec);
    const auto inside = [](const fs::path& folder, const fs::path& p) {
        if (folder.empty() || p.empty()) return false;
        const fs::path rest = p.lexically_relative(folder);
        return !rest.empty() && *rest.begin() != "..";
    };
    return inside(data_here, path_here) || inside(data_real, path_real) ||
           inside(data_here, path_real) || inside(data_real, path_here);
}

static bool folder_is_writable(const std::string& folder, std::string* error) {
    PartFile probe;
    if (!part_file_open((fs::path(folder) / ".qor-write-test").string(), &probe, error))
        return false;
    part_file_discard(&probe);
    return true;
}

static int headless(const Options& o) {
    // Signals first: one that comes while a target is opened or checked ends
    // the run in order too.
    interrupt_install();
    // The targets are checked before the run, so that one that cannot be
    // written is said at once and not after minutes of frames.
    if (!o.snapshots.empty()) {
        std::error_code ec;
        fs::create_directories(o.snapshots, ec);
        if (!ec && !fs::is_directory(o.snapshots, ec))
            ec = std::make_error_code(std::errc::not_a_directory);
        if (ec)
            return fail("--snapshots " + o.snapshots + ": cannot make the folder: " + ec.message());
        if (in_data_folder(o.snapshots))
            return fail("--snapshots " + o.snapshots +
                        " is in the demo's data folder, which the run reads; choose another "
                        "folder");
        std::string why;
        if (!folder_is_writable(o.snapshots, &why))
            return fail("--snapshots " + o.snapshots + ": cannot write there: " + why);
    }
    PartFile hashes;
    if (!o.frame_hashes.empty()) {
        std::error_code ec;
        if (fs::is_directory(o.frame_hashes, ec))
            return fail("--frame-hashes " + o.frame_hashes + " is a folder; name a file");
        // Written as a part file and renamed when whole, so a data file
        // named here would be replaced: refused.
        if (in_data_folder(o.frame_hashes))
            return fail("--frame-hashes " + o.frame_hashes +
                        " is in the demo's data folder, which the run reads; choose another "
                        "file");
        std::string why;
        if (!part_file_open(o.frame_hashes, &hashes, &why)) return fail("--frame-hashes " + why);
    }
    OrderedWork work;
    work_start(&work, o.threads);
    HeadlessReport report;
    report.keep_pictures = !o.snapshots.empty();
    report.frame_hashes = o.frame_hashes.empty() ? nullptr : &hashes;
    report.work = &work;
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
    headless_configure(config);
    platform = &headless_platform;
    const int32_t status = run_program(nullptr, SHOW_NORMAL);
    report.hash_waiting();
    work_drain(&work);
    // A run that stopped on a data error has only part of the list: none of
    // it stays.
    if (status != 0) {
        part_file_discard(&hashes);
        if (!o.frame_hashes.empty()) std::fprintf(stderr, "qor: no frame hashes written\n");
        return status;
    }
    report.end_of_run();
    report.hash_waiting();
    work_drain(&work);
    report.finish_entry();
    // Interrupted, the run ends as with a closed window; a report, snapshots
    // or hashes of a run that did not finish would look like a whole one, so
    // none are written.
    if (interrupt_requested()) {
        part_file_discard(&hashes);
        return fail(std::string("interrupted by ") + interrupted_by() + "; " +
                    (report.keep_pictures  ? "no snapshots written"
                     : report.frame_hashes ? "no frame hashes written"
                                           : "no report written"));
    }
    if (report.frame_hashes) {
        std::string why;
        if (!part_file_commit(&hashes, &why)) return fail("--frame-hashes " + why);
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
    return report.keep_pictures ? write_snapshots(report, o.snapshots, &work) : 0;
}

// Memory that runs out on a worker, or after the demo's own run, is said as
// the demo says it.
template <typename Run> int out_of_memory_said(const Run& run) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}

int run_headless(const Options& o) {
    return out_of_memory_said([&] { return headless(o); });
}

} // namespace qor
