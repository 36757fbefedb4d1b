// Oscillators: band-limited classic waves, unison stacks and phase modulation.
#include "dsp.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qor::soundtrack {

// Produces waveforms from phases counted in cycles, with the pitch, gain, decay and random-number
// helpers they and other units use. Phases persist between calls, so consecutive blocks join
// without a click. Oscillator and PhaseMod overwrite their output, while Unison runs several
// detuned oscillators and adds them to what the buffers already hold.
double midi_to_hz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

double db_to_gain(double db) {
    return std::pow(10.0, db / 20.0);
}

// Per-sample multiplier that decays by 60 dB, a factor of 0.001, over the given time; the floor of
// 0.1 ms avoids dividing by zero.
double t60_factor(double seconds) {
    return std::pow(10.0, -3.0 / (std::max(seconds, 1e-4) * SAMPLE_RATE));
}

Rng::Rng(uint64_t seed) : state(seed * 6364136223846793005ull + 1442695040888963407ull) {
    next();
}

uint32_t Rng::next() {
    const uint64_t old = state;
    state = old * 6364136223846793005ull + 1442695040888963407ull;
    const uint32_t shifted = uint32_t(((old >> 18) ^ old) >> 27);
    const uint32_t rot = uint32_t(old >> 59);
    // Rotates right by the top five bits of the old state; the mask turns a left shift by 32,
    // undefined when rot is 0, into a shift by 0.
    return (shifted >> rot) | (shifted << ((32 - rot) & 31));
}

double Rng::uniform() {
    return next() * (1.0 / 4294967296.0);
}

double Rng::bipolar() {
    return 2.0 * uniform() - 1.0;
}

namespace {

// Residual of a unit step smoothed over one sample either side; t is the
// phase, dt the phase increment per sample.
double poly_blep(double t, double dt) {
    // The residual runs from 0 up to 1 before the wrap, then from -1 back to 0. A saw just before
    // the wrap is thus 1 - 1 = 0 and at phase 0 is -1 + 1 = 0, so the jump passes through the
    // middle.
    if (t < dt) {
        const double x = t / dt;
        return x + x - x * x - 1.0;
    }
    if (t > 1.0 - dt) {
        const double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

// Residual of a unit change of slope (per sample) at phase 0, smoothed the
// same way: the integral of the polyBLEP residual.
double poly_blamp(double t, double dt) {
    double d = t < 0.5 ? t : t - 1.0; // signed distance to the corner in cycles
    const double x = std::abs(d) / dt;
    if (x >= 1.0) return 0.0;
    const double r = 1.0 - x;
    return r * r * r / 6.0;
}

double wrap(double phase) {
    return phase - std::floor(phase);
}

} // namespace

void Oscillator::process(const float* freq_hz, float* out, int n) {
    auto step = [&](int i) {
        // The 0.45 cap keeps the smoothed zones on either side of a wrap from overlapping, and
        // lets a single subtraction bring the phase back below 1.
        const double dt = std::min(double(freq_hz[i]) * (1.0 / SAMPLE_RATE), 0.45);
        const double t = phase;
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return std::pair{t, dt};
    };
    switch (wave) {
    case Wave::Sine:
        for (int i = 0; i < n; ++i) out[i] = float(sin_cycle(step(i).first));
        break;
    case Wave::Saw:
        for (int i = 0; i < n; ++i) {
            const auto [t, dt] = step(i);
            out[i] = float(2.0 * t - 1.0 - poly_blep(t, dt));
        }
        break;
    case Wave::Pulse:
        for (int i = 0; i < n; ++i) {
            const auto [t, dt] = step(i);
            double v = t < pulse_width ? 1.0 : -1.0;
            // The rising edge is at phase 0 and the falling one at pulse_width, where the wrapped
            // argument becomes 0; hence the opposite signs.
            v += poly_blep(t, dt) - poly_blep(wrap(t + 1.0 - pulse_width), dt);
            // Subtracts the mean: at width 0.25 the levels become 1.5 and -0.5, which average to
            // zero.
            out[i] = float(v - (2.0 * pulse_width - 1.0));
        }
        break;
    case Wave::Triangle:
        for (int i = 0; i < n; ++i) {
            const auto [t, dt] = step(i);
            const double v = t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
            // The slope flips between -4 and +4 per cycle. With dt = 0.01 the bottom corner rises
            // from -1 by 0.08 / 6 to about -0.987.
            const double slope_change = 8.0 * dt; // per sample, at each corner
            out[i] = float(v + slope_change * (poly_blamp(t, dt) - poly_blamp(wrap(t + 0.5), dt)));
        }
        break;
    case Wave::Noise:
        for (int i = 0; i < n; ++i) out[i] = float(rng.bipolar());
        break;
    }
}

Unison::Unison(Wave wave, int count, double spread_cents, double width, Rng& rng) {
    // Keeps the summed power of voices with unrelated phases about equal to that of one.
    const double norm = 1.0 / std::sqrt(double(count));
    for (int v = 0; v < count; ++v) {
        const double pos = count > 1 ? 2.0 * v / (count - 1) - 1.0 : 0.0; // -1..1
        Oscillator osc;
        osc.wave = wave;
        osc.phase = rng.uniform();
        osc.rng = Rng(rng.next());
        voices.push_back(osc);
        // spread_cents is the full width of the stack: 20 puts the outer voices at -10 and +10
        // cents.
        ratio.push_back(std::pow(2.0, pos * spread_cents / 2.0 / 1200.0));
        const double pan = 0.5 + 0.5 * pos * width * (v % 2 ? -1.0 : 1.0); // 0 left .. 1 right
        gain_left.push_back(float(norm * std::cos(pan * PI / 2.0) * std::sqrt(2.0)));
        gain_right.push_back(float(norm * std::sin(pan * PI / 2.0) * std::sqrt(2.0)));
    }
}

void Unison::process(const float* freq_hz, float* left, float* right, int n) {
    float freq[BLOCK], out[BLOCK];
    for (int start = 0; start < n; start += BLOCK) {
        const int m = std::min(BLOCK, n - start);
        for (size_t v = 0; v < voices.size(); ++v) {
            for (int i = 0; i < m; ++i) freq[i] = float(freq_hz[start + i] * ratio[v]);
            voices[v].process(freq, out, m);
            for (int i = 0; i < m; ++i) {
                left[start + i] += gain_left[v] * out[i];
                right[start + i] += gain_right[v] * out[i];
            }
        }
    }
}

void PhaseMod::process(const float* freq_hz, const float* index, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        const double dt = double(freq_hz[i]) / SAMPLE_RATE;
        const double mod = sin_cycle(modulator);
        out[i] = float(sin_cycle(carrier + index[i] * mod));
        carrier = wrap(carrier + dt);
        // A full wrap is needed here, since a large ratio can advance the modulator by more than
        // one cycle per sample.
        modulator = wrap(modulator + dt * ratio);
    }
}

} // namespace qor::soundtrack
