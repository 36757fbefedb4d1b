// Rendering the score: voices into tracks, tracks through the mixer into a
// stereo mix (before the master bus).
#pragma once

#include "score.h"

#include <cstddef>
#include <vector>

namespace qor::soundtrack {

struct StereoBuffer {
    std::vector<float> left, right;

    explicit StereoBuffer(size_t samples = 0) : left(samples, 0.0f), right(samples, 0.0f) {}
    size_t size() const { return left.size(); }
};

// Samples in `seconds` at 44.1 kHz, rounded.
int sample_count(double seconds);

// The mix of the whole score between two times (seconds from the start of the
// music). Notes that began before `from` are rendered from their start, so an
// excerpt holds the same notes as the whole piece; the effects start empty.
StereoBuffer render_mix(const Score& score, double from, double to);

} // namespace qor::soundtrack
