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

// n / d truncated toward zero, as the integer division gives it, for d != 0
// and not n = INT32_MIN with d = -1 (that quotient does not fit). One double
// division: it is exact enough, since a quotient that is not whole lies at
// least 1/|d| from the nearest whole number while the rounding error is at
// most |n / d| * 2^-53 < 2^-22 / |d|, so truncation gives the same number. On
// the machines we run on, this is several times faster than the integer
// divide, and a compiler puts four of them into one vector instruction.
inline int32_t divide_toward_zero(int32_t n, int32_t d) {
    return static_cast<int32_t>(static_cast<double>(n) / static_cast<double>(d));
}

} // namespace qor
