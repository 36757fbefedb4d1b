// Work that is independent per frame (hashing, PNG encoding and writing)
// done on worker threads while the demo computes the next frames on its
// own thread, with each piece's result taken on the submitting thread in the
// order the pieces were given: the output is the same as when done in turn.
//
// Each piece is two steps: `work` on a worker, then `then` on the thread
// that calls work_submit or work_drain, strictly in submission order. At
// most `pending` pieces wait at once, so a slow disk holds the demo back
// rather than filling the memory. With no workers, work_submit runs both
// steps at once. What a worker's step throws is thrown on the ordering
// thread when its turn comes, as if it had run there.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qor {

struct WorkPiece {
    std::function<void()> work, then;
    bool done = false;
    std::exception_ptr thrown; // by work (std::bad_alloc), thrown again in place of then
};

struct OrderedWork {
    std::vector<std::thread> workers;
    int32_t pending = 0; // pieces that may wait at once
    std::mutex lock;
    std::condition_variable wake_worker, piece_done;
    std::deque<std::shared_ptr<WorkPiece>> queued;  // given, not yet taken by a worker
    std::deque<std::shared_ptr<WorkPiece>> ordered; // given, `then` not yet run
    bool stopping = false;

    OrderedWork() = default;
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;
    ~OrderedWork(); // drains and joins
};

// The processors this process may run on (at least 1): the default count.
int32_t work_threads_available();

// Starts `threads` workers (0: none; -1: one per available processor but
// the one the demo's thread keeps busy, at least one).
void work_start(OrderedWork* w, int32_t threads);
// Gives a piece; runs the `then` of every finished piece at the front,
// waiting while too many are pending.
void work_submit(OrderedWork* w, std::function<void()> work, std::function<void()> then);
// Waits for every piece and runs the remaining `then`s.
void work_drain(OrderedWork* w);

} // namespace qor
