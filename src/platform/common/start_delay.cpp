// A sound output's start delay from its position readings (start_delay.h).
#include "platform/common/start_delay.h"

#include <algorithm>

namespace qor {

StartDelay start_delay_asked(int64_t now_us, int64_t from_us) {
    StartDelay delay;
    delay.asked_us = now_us;
    delay.from_us = from_us;
    return delay;
}

int64_t start_delay_read(StartDelay* delay, int64_t now_us, int64_t position_us) {
    if (delay->delay_us >= 0 || delay->given_up) return delay->delay_us;
    if (position_us >= 0 && delay->first_position_us < 0) {
        // A device that seeks to a frame near the position asked for may
        // stand a little past it before it plays: moving means moving on
        // from here too.
        delay->first_position_us = position_us;
    } else if (position_us > delay->from_us && position_us > delay->first_position_us) {
        const int64_t played_from_at = now_us - (position_us - delay->from_us);
        delay->delay_us = std::max<int64_t>(0, played_from_at - delay->asked_us);
        return delay->delay_us;
    }
    if (now_us - delay->asked_us > START_DELAY_GIVE_UP_US) delay->given_up = true;
    return -1;
}

} // namespace qor
