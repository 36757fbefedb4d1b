// The PulseAudio server's latency for its default sink (pulse_latency.cpp).
#pragma once

#include <cstdint>

namespace qor {

// The default sink's configured latency in us, as its server reports it,
// asked within limit_ms; -1 when no server answers by then.
int64_t pulse_sink_latency_us(int32_t limit_ms);

} // namespace qor
