// Slots of a fixed table, each a path and a state word: free, being filled
// by the thread that took it, or armed. Only armed slots are read by
// temp_files_remove_all, so a handler that interrupts a thread filling or
// freeing a slot never reads half a path.
#include "os/temp_files.h"

#include <atomic>
#include <cstring>

#ifdef _WIN32
#include <cstdio>
#else
#include <unistd.h>
#endif

namespace qor {

namespace {

enum : int { SLOT_FREE, SLOT_FILLING, SLOT_ARMED };

struct TempFileSlot {
    std::atomic<int> state{SLOT_FREE};
    char path[TEMP_FILE_PATH_BYTES];
};

TempFileSlot slots[TEMP_FILE_SLOTS];

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the states");

void remove_file(const char* path) {
#ifdef _WIN32
    std::remove(path);
#else
    unlink(path); // async-signal-safe, where remove() is not listed so
#endif
}

} // namespace

int32_t temp_file_track(const std::string& path) {
    if (path.size() >= size_t(TEMP_FILE_PATH_BYTES)) return -1;
    for (int32_t i = 0; i < TEMP_FILE_SLOTS; ++i) {
        int expected = SLOT_FREE;
        if (!slots[i].state.compare_exchange_strong(expected, SLOT_FILLING)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].state.store(SLOT_ARMED);
        return i;
    }
    return -1;
}

void temp_file_untrack(int32_t slot) {
    if (slot >= 0 && slot < TEMP_FILE_SLOTS) slots[slot].state.store(SLOT_FREE);
}

void temp_files_remove_all() {
    for (TempFileSlot& slot : slots)
        if (slot.state.load() == SLOT_ARMED) remove_file(slot.path);
}

} // namespace qor
