// The program's one random source: a 32-bit linear congruential generator.
// state = state * 214013 + 2531011 (mod 2^32); result = bits 16-30 (0..32767).
#pragma once

#include <cstdint>

namespace qor {

constexpr uint32_t RAND_START = 1; // the state at program start
extern uint32_t rand_state;        // starts at RAND_START, never reseeded by the demo

uint32_t rand_next();

} // namespace qor
