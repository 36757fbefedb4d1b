// Envelopes and low-frequency oscillators.
#include "dsp.h"

#include <algorithm>
#include <cmath>

namespace qor::soundtrack {

namespace {
// Produces per-sample control signals whose state carries over from block to block. The envelope
// passes from attack to decay by itself, but enters release only through gate_off, and becomes
// idle once a release falls below this level.
constexpr double SILENT = 1e-5; // -100 dB: a released voice ends below this
}

void Adsr::gate_off() {
    if (stage != Stage::Idle) stage = Stage::Release;
}

void Adsr::process(float* out, int n) {
    // Attacks shorter than 1 ms are stretched to 1 ms, about 44 samples.
    const double attack_step = 1.0 / (std::max(attack, 0.001) * SAMPLE_RATE);
    const double decay_factor = t60_factor(decay);
    const double release_factor = t60_factor(release);
    for (int i = 0; i < n; ++i) {
        switch (stage) {
        case Stage::Idle:
            level = 0.0;
            break;
        case Stage::Attack:
            level += attack_step;
            if (level >= 1.0) {
                level = 1.0;
                stage = Stage::Decay;
            }
            break;
        case Stage::Decay:
            // Only the distance to sustain shrinks: from 1 toward 0.8, the gap of 0.2 is 0.0002
            // after `decay` seconds.
            level = sustain + (level - sustain) * decay_factor;
            break;
        case Stage::Release:
            level *= release_factor;
            if (level < SILENT) {
                level = 0.0;
                stage = Stage::Idle;
            }
            break;
        }
        out[i] = float(level);
    }
}

void Lfo::start_at(double seconds, double phase_offset) {
    const double p = rate * seconds + phase_offset;
    // At 0.2 Hz, 7 s is 1.4 cycles, so the phase starts at 0.4.
    phase = p - std::floor(p);
}

void Lfo::process(float* out, int n) {
    const double dt = rate / SAMPLE_RATE;
    for (int i = 0; i < n; ++i) {
        double v;
        if (shape == LfoShape::Sine)
            v = sin_cycle(phase);
        else
            v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        out[i] = float(v);
        phase += dt;
        phase -= std::floor(phase);
    }
}

} // namespace qor::soundtrack
