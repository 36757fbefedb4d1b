// Synthesized drums: kick, snare, clap, hats, crash and noise sweeps.
#include "dsp.h"

#include <algorithm>
#include <cmath>

namespace qor::soundtrack {

namespace {

// Each voice renders its next n samples and carries its time, phases and filter state into the
// following call, so a hit can be split across buffers. Most voices shape filtered noise, some
// with tonal partials mixed in, by an envelope and the velocity; the kick is built from a gliding
// sine instead. Kick, Snare, Clap and Hat overwrite a mono buffer, while Crash and Sweep add to
// stereo buffers that must already hold valid samples.
constexpr double DT = 1.0 / SAMPLE_RATE;

// Square-wave frequencies of the metallic partials: no two share a ratio.
constexpr double HAT_HZ[6] = {312.0, 447.0, 533.0, 691.0, 858.0, 1029.0};
constexpr double CRASH_HZ[4] = {563.0, 807.0, 1187.0, 1459.0};

// Amplitude of a hit at `time`: a linear ramp over `attack`, then a fall of
// 60 dB per `decay`. The ramp keeps the first sample at zero (no click).
double hit_envelope(double time, double attack, double decay) {
    // Time must not be negative here, or the ramp would return a negative gain; Clap checks this
    // before calling. With a zero attack the hit starts at full level without dividing by zero.
    if (time < attack) return time / attack;
    return std::exp(-6.907755278982137 * (time - attack) / decay); // ln(1000)
}

} // namespace

void Kick::process(float* out, int n) {
    for (int i = 0; i < n; ++i) {
        // The pitch glides exponentially towards end_hz: after `sweep` seconds about 37% of the
        // starting gap remains, so 100 Hz above the end becomes 37 Hz.
        const double f = end_hz + (start_hz - end_hz) * std::exp(-time / sweep);
        const double body = sin_cycle(phase) * hit_envelope(time, 0.0006, decay);
        const double tick = click * rng.bipolar() * hit_envelope(time, 0.0003, 0.012);
        // Gentle saturation thickens the body without moving its pitch.
        out[i] = float(velocity * std::tanh(1.6 * (body + tick)) / std::tanh(1.6));
        // Phase is accumulated in cycles because the frequency changes per sample; multiplying the
        // current f by time would give the wrong pitch during the glide.
        phase += f * DT;
        phase -= std::floor(phase);
        time += DT;
    }
}

Snare::Snare() {
    noise_hp.set(1500.0, 0.7071);
    noise_bp.set(5200.0, 0.6);
}

void Snare::process(float* out, int n) {
    float noise[BLOCK];
    // The scratch buffer holds BLOCK samples, so longer requests are cut into chunks and the last
    // one may be shorter.
    for (int start = 0; start < n; start += BLOCK) {
        const int m = std::min(BLOCK, n - start);
        for (int i = 0; i < m; ++i) noise[i] = float(rng.bipolar());
        noise_hp.process(noise, m);
        noise_bp.process(noise, m);
        for (int i = 0; i < m; ++i) {
            // Both partials start 25% sharp and settle quickly; after 20 ms they are still about
            // 9% sharp.
            const double drop = 1.0 + 0.25 * std::exp(-time / 0.02);
            const double tone = 0.6 * sin_cycle(p1) + 0.35 * sin_cycle(p2);
            const double v = tone * hit_envelope(time, 0.0008, 0.16) +
                             1.4 * noise[i] * hit_envelope(time, 0.0008, decay);
            out[start + i] = float(velocity * v);
            p1 += tone_hz * drop * DT;
            p2 += tone_hz * 1.74 * drop * DT;
            p1 -= std::floor(p1);
            p2 -= std::floor(p2);
            time += DT;
        }
    }
}

Clap::Clap() {
    band.set(1250.0, 1.6);
}

void Clap::process(float* out, int n) {
    float noise[BLOCK];
    for (int start = 0; start < n; start += BLOCK) {
        const int m = std::min(BLOCK, n - start);
        for (int i = 0; i < m; ++i) noise[i] = float(rng.bipolar());
        band.process(noise, m);
        for (int i = 0; i < m; ++i) {
            // Three hand claps 9 ms apart, then the room.
            double env = 0.0;
            // The loudest burst wins instead of the sum, so overlapping claps never exceed full
            // level. The first has fallen to about 0.14 when the second starts at 9 ms.
            for (int b = 0; b < 3; ++b) {
                const double t = time - 0.009 * b;
                if (t >= 0.0) env = std::max(env, hit_envelope(t, 0.0005, 0.03));
            }
            // The room tail starts with the third clap at 18 ms, but at 0.6 of its level, so it is
            // heard only once that clap has decayed below it.
            if (time >= 0.018) env = std::max(env, 0.6 * hit_envelope(time - 0.018, 0.001, 0.32));
            out[start + i] = float(velocity * 2.2 * noise[i] * env);
            time += DT;
        }
    }
}

Hat::Hat(double decay_seconds) : decay(decay_seconds) {
    for (int i = 0; i < 6; ++i) {
        squares[i].wave = Wave::Pulse;
        // Staggered starting phases, 0 to 0.85 of a cycle, keep the six pulses from all switching
        // together at the onset.
        squares[i].phase = 0.17 * i;
    }
    band.set(9500.0, 0.9);
    high.set(7000.0, 0.7071);
}

void Hat::process(float* out, int n) {
    float buf[BLOCK], tmp[BLOCK], freq[BLOCK];
    for (int start = 0; start < n; start += BLOCK) {
        const int m = std::min(BLOCK, n - start);
        for (int i = 0; i < m; ++i) buf[i] = float(0.6 * rng.bipolar());
        for (int s = 0; s < 6; ++s) {
            // The oscillator reads one frequency per sample, so a steady partial needs the whole
            // chunk filled.
            std::fill(freq, freq + m, float(HAT_HZ[s]));
            squares[s].process(freq, tmp, m);
            for (int i = 0; i < m; ++i) buf[i] += 0.25f * tmp[i];
        }
        band.process(buf, m);
        high.process(buf, m);
        for (int i = 0; i < m; ++i) {
            out[start + i] = float(velocity * 1.5 * buf[i] * hit_envelope(time, 0.0005, decay));
            time += DT;
        }
    }
}

Crash::Crash() {
    for (int i = 0; i < 4; ++i) {
        metal[i].wave = Wave::Pulse;
        metal[i].phase = 0.23 * i;
    }
    hp_left.set(4200.0, 0.7071);
    hp_right.set(4400.0, 0.7071);
    lp_left.set(12500.0, 0.7071);
    lp_right.set(12000.0, 0.7071);
}

void Crash::process(float* left, float* right, int n) {
    float l[BLOCK], r[BLOCK], tmp[BLOCK], freq[BLOCK];
    for (int start = 0; start < n; start += BLOCK) {
        const int m = std::min(BLOCK, n - start);
        for (int i = 0; i < m; ++i) {
            l[i] = float(rng_left.bipolar());
            r[i] = float(rng_right.bipolar());
        }
        for (int s = 0; s < 4; ++s) {
            std::fill(freq, freq + m, float(CRASH_HZ[s]));
            // Each partial is rendered once and shared by both channels; a second run for the
            // right side would advance its phase twice.
            metal[s].process(freq, tmp, m);
            for (int i = 0; i < m; ++i) {
                // Even partials lean left and odd ones right, 0.2 against 0.12, which spreads the
                // metal across the stereo field.
                l[i] += (s % 2 ? 0.12f : 0.2f) * tmp[i];
                r[i] += (s % 2 ? 0.2f : 0.12f) * tmp[i];
            }
        }
        hp_left.process(l, m);
        hp_right.process(r, m);
        lp_left.process(l, m);
        lp_right.process(r, m);
        for (int i = 0; i < m; ++i) {
            const double env = velocity * hit_envelope(time, 0.001, decay);
            left[start + i] += float(env * l[i]);
            right[start + i] += float(env * r[i]);
            time += DT;
        }
    }
}

void Sweep::process(float* left, float* right, int n) {
    float l[BLOCK], r[BLOCK];
    for (int start = 0; start < n; start += BLOCK) {
        const int m = std::min(BLOCK, n - start);
        // The filter is retuned once per chunk from the progress at its start, while the amplitude
        // below follows every sample. length must be above zero.
        const double x = std::clamp(time / length, 0.0, 1.0); // progress 0..1
        double hz = 2500.0 * std::pow(3.0, x), q = 0.5;       // a cymbal played backwards
        // The exponential glide covers equal musical intervals in equal times: a rise from 350 to
        // 9000 Hz passes about 1775 Hz halfway.
        if (kind == SweepKind::Rise) hz = 350.0 * std::pow(9000.0 / 350.0, x), q = 2.5;
        if (kind == SweepKind::Fall) hz = 8000.0 * std::pow(250.0 / 8000.0, x), q = 2.0;
        bp_left.set(hz, q);
        bp_right.set(hz * 1.03, q);
        for (int i = 0; i < m; ++i) {
            l[i] = float(rng_left.bipolar());
            r[i] = float(rng_right.bipolar());
        }
        bp_left.process(l, m);
        bp_right.process(r, m);
        for (int i = 0; i < m; ++i) {
            const double t = time + i * DT;
            const double p = std::clamp(t / length, 0.0, 1.0);
            double amp = p * p * p;
            if (kind == SweepKind::Rise) amp = p * p;
            // A fall begins at its loudest, so it needs a 10 ms fade-in to avoid a click; the
            // other kinds grow from zero.
            if (kind == SweepKind::Fall) amp = (1.0 - p) * (1.0 - p) * std::min(1.0, t / 0.01);
            // Every sweep ends with a 10 ms ramp so that its last sample is silent.
            amp *= velocity * std::clamp((length - t) / 0.01, 0.0, 1.0);
            left[start + i] += float(amp * l[i]);
            right[start + i] += float(amp * r[i]);
        }
        // Time moves once per chunk because the loop above adds i * DT itself; advancing it there
        // as well would count samples twice.
        time += m * DT;
    }
}

} // namespace qor::soundtrack
