// Instrument voices: one sounding note of a track, built from the DSP units.
#pragma once

#include "score.h"

#include <cstdint>
#include <memory>

namespace qor::soundtrack {

// render() adds the next n samples of the note into left and right and
// returns false once the voice has fallen silent for good.
struct Voice {
    virtual ~Voice() = default;
    virtual bool render(float* left, float* right, int n) = 0;
};

// The voice for one note; seed varies the noise and unison phases per note.
std::unique_ptr<Voice> make_voice(const Track& track, const NoteEvent& note, uint64_t seed);

// No voice sounds longer than this after its note ends.
constexpr double MAX_TAIL_SECONDS = 8.0;

} // namespace qor::soundtrack
