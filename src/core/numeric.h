// Float-to-integer conversion without undefined behaviour.
//
// Every conversion in the engine truncates toward zero. A double outside the
// int32 range (or NaN) has no defined conversion in C++, so it is clamped to
// the nearest representable value first (NaN becomes 0).
#pragma once

#include <cstdint>

namespace qor {

inline int32_t trunc_to_int32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace qor
