/*
 * Each draw advances one shared state; from 1 it becomes 2745024, returning 41.
 */
#include "core/random.h"

namespace qor {

uint32_t rand_state = RAND_START;

uint32_t rand_next() {
    rand_state = rand_state * 214013u + 2531011u;
    return (rand_state >> 16) & 0x7FFFu;
}

} // namespace qor
