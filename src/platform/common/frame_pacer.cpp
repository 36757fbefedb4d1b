#include "platform/common/frame_pacer.h"

#include <algorithm>

namespace qor {

namespace {

// With the refresh doing the waiting, the pacer only keeps a present that
// does not block (a hidden window, a driver without vsync) from running far
// ahead; it wakes this much before the refresh so it never misses one.
constexpr int64_t VSYNC_MARGIN_US = 1000;

int64_t slot_time(const FramePacer& p, int64_t slot) {
    return p.origin_us + slot * 1000000 / p.fps;
}

} // namespace

int64_t pacer_wait(const FramePacer& p, int64_t now_us) {
    if (p.fps <= 0 || !p.started) return 0;
    const int64_t due =
        p.vsync ? p.last_present_us + 1000000 / p.fps - VSYNC_MARGIN_US : slot_time(p, p.slot);
    return std::max<int64_t>(0, due - now_us);
}

void pacer_presented(FramePacer* p, int64_t now_us) {
    p->last_present_us = now_us;
    if (p->fps <= 0) return;
    // A frame that missed its slot by a whole period or more starts a new run
    // of slots from now instead of rushing the next frames out to catch up.
    if (!p->started || now_us >= slot_time(*p, p->slot + 1)) {
        p->started = true;
        p->origin_us = now_us;
        p->slot = 1;
        return;
    }
    ++p->slot;
}

} // namespace qor
