#include "os/ordered_work.h"

#include <algorithm>

#ifdef __linux__
#include <sched.h>
#endif

namespace qor {

namespace {

void worker_loop(OrderedWork* w) {
    std::unique_lock<std::mutex> held(w->lock);
    for (;;) {
        w->wake_worker.wait(held, [w] { return w->stopping || !w->queued.empty(); });
        if (w->queued.empty()) return; // stopping, and nothing left
        const std::shared_ptr<WorkPiece> piece = w->queued.front();
        w->queued.pop_front();
        held.unlock();
        try {
            piece->work();
        } catch (...) {
            piece->thrown = std::current_exception();
        }
        held.lock();
        piece->done = true;
        w->piece_done.notify_all();
    }
}

// Runs the `then` of the front piece once it is done (waiting if `wait`);
// false when there is none to run.
bool finish_front(OrderedWork* w, bool wait) {
    std::shared_ptr<WorkPiece> front;
    {
        std::unique_lock<std::mutex> held(w->lock);
        if (w->ordered.empty()) return false;
        if (wait) w->piece_done.wait(held, [w] { return w->ordered.front()->done; });
        if (!w->ordered.front()->done) return false;
        front = w->ordered.front();
        w->ordered.pop_front();
    }
    if (front->thrown) std::rethrow_exception(front->thrown);
    if (front->then) front->then();
    return true;
}

} // namespace

int32_t work_threads_available() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return int32_t(CPU_COUNT(&set));
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int32_t(n) : 1;
}

void work_start(OrderedWork* w, int32_t threads) {
    // One processor stays the demo's: its frames are the run's critical path.
    if (threads < 0) threads = std::max(1, work_threads_available() - 1);
    // Enough waiting pieces to keep every worker busy past a slow one, few
    // enough that the frames copied for them are reused while still in the
    // cache (copying into cold memory cost the demo's thread more than the
    // hashing saved: the hash list at 4 per worker took 1.5 times the
    // plain run, at 2 per worker 1.2 times).
    w->pending = 2 * threads + 2;
    for (int32_t i = 0; i < threads; ++i) w->workers.emplace_back(worker_loop, w);
}

void work_submit(OrderedWork* w, std::function<void()> work, std::function<void()> then) {
    if (w->workers.empty()) {
        work();
        if (then) then();
        return;
    }
    auto piece = std::make_shared<WorkPiece>();
    piece->work = std::move(work);
    piece->then = std::move(then);
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> held(w->lock);
        w->queued.push_back(piece);
        w->ordered.push_back(piece);
        waiting = w->ordered.size();
    }
    w->wake_worker.notify_one();
    while (finish_front(w, waiting > size_t(w->pending))) --waiting;
}

void work_drain(OrderedWork* w) {
    while (finish_front(w, true)) {
    }
}

OrderedWork::~OrderedWork() {
    work_drain(this);
    {
        std::lock_guard<std::mutex> held(lock);
        stopping = true;
    }
    wake_worker.notify_all();
    for (std::thread& t : workers) t.join();
}

} // namespace qor
