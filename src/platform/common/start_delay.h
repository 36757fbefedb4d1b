// How late a sound output starts what it is asked to play, from where it
// says it is: the moment of the ask, then readings of (clock, position). Once
// the position has moved on from both the position asked for and the first
// reading, the output is playing; where it stands then, at its normal
// speed, gives back the moment it played the position asked for. That moment
// less the ask is the delay the pictures wait. Outputs that report their
// position in steps (whole ms, a buffer at a time) report it late, never
// early, so the first moved reading bounds the delay from above, to a step.
//
// Times are us on one steady clock; positions us into the sound.
#pragma once

#include <cstdint>

namespace qor {

// An output that has not moved this long after the ask never will (no
// device, a file it cannot play): the delay stays unknown.
constexpr int64_t START_DELAY_GIVE_UP_US = 1000000;

struct StartDelay {
    int64_t asked_us = 0;           // when the output was asked to play from from_us
    int64_t from_us = 0;            // the position asked for
    int64_t first_position_us = -1; // the first reading's position; -1: none yet
    int64_t delay_us = -1;          // once known (>= 0); -1: not yet
    bool given_up = false;          // no movement within START_DELAY_GIVE_UP_US
};

// The output was asked at now_us to play from from_us.
StartDelay start_delay_asked(int64_t now_us, int64_t from_us);
// The output said at now_us that it stands at position_us (negative: it
// could not say). Returns delay_us: >= 0 once known, else -1.
int64_t start_delay_read(StartDelay* delay, int64_t now_us, int64_t position_us);

} // namespace qor
