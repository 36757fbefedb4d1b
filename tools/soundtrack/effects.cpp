// Effects: ping-pong delay, FDN reverb, chorus, saturation, sidechain envelope.
#include "dsp.h"

#include "core/numeric.h"

#include <algorithm>
#include <cmath>

namespace qor::soundtrack {

namespace {

// Delays, reverberates, thickens or saturates blocks of samples in place, and computes the curve
// that ducks one track under another. The three stereo effects share one pattern: the constructor
// sizes circular buffers, then each sample reads old values, stores new ones, advances the
// position and wraps it. All their state sits in those buffers, filters and counters, so a signal
// must pass through one instance in order, but may be cut into blocks of any length.
int samples_of(double seconds) {
    return std::max(1, trunc_to_int32(seconds * SAMPLE_RATE + 0.5));
}

// Reads a circular line `delay` samples (fractional) behind the write position.
float read_behind(const std::vector<float>& line, int pos, double delay) {
    const int size = int(line.size());
    // The whole part picks two neighbours and the fraction blends them: 485.1 samples behind is a
    // tenth of the way from the 485th to the 486th. A single wrap is made, so the whole part must
    // stay below the line's size.
    const int whole = trunc_to_int32(delay);
    const double frac = delay - whole;
    int a = pos - whole, b = a - 1;
    if (a < 0) a += size;
    if (b < 0) b += size;
    return float(line[size_t(a)] + frac * (line[size_t(b)] - line[size_t(a)]));
}

} // namespace

StereoDelay::StereoDelay(double seconds, double feedback_gain, double low_hz, double high_hz)
    : length(samples_of(seconds)), feedback(feedback_gain) {
    line_left.assign(size_t(length), 0.0f);
    line_right.assign(size_t(length), 0.0f);
    // The low-pass takes the upper limit and the high-pass the lower one, so the band between
    // low_hz and high_hz stays in the loop.
    lp_left.set(high_hz);
    lp_right.set(high_hz);
    hp_left.set(low_hz);
    hp_right.set(low_hz);
}

void StereoDelay::process(float* left, float* right, int n) {
    for (int i = 0; i < n; ++i) {
        // Both lines are read before either is written, so each echo is exactly `length` samples
        // old. With feedback 0.4 and the filters left aside, a click returns left at 1.0, right at
        // 0.4, then left at 0.16.
        const double out_l = line_left[size_t(pos)], out_r = line_right[size_t(pos)];
        const double in = 0.5 * (left[i] + right[i]);
        line_left[size_t(pos)] = float(in + feedback * hp_left.high(lp_left.low(out_r)));
        line_right[size_t(pos)] = float(feedback * hp_right.high(lp_right.low(out_l)));
        left[i] = float(out_l);
        right[i] = float(out_r);
        if (++pos == length) pos = 0;
    }
}

Reverb::Reverb(double t60_seconds, double damping_hz, double predelay_seconds) {
    // Mutually prime line lengths between 25 and 62 ms spread the echoes evenly;
    // allpasses of 5 to 20 ms make the tail dense within 150 ms.
    static constexpr int LENGTHS[LINES] = {1117, 1321, 1559, 1787, 1999, 2243, 2459, 2713};
    static constexpr int DIFFUSERS[4] = {241, 409, 631, 887};
    for (int i = 0; i < LINES; ++i) {
        length[i] = LENGTHS[i];
        pos[i] = 0;
        lines[i].assign(size_t(LENGTHS[i]), 0.0f);
        // A line is passed more often the shorter it is, so each gets the loss for its own length
        // and all fall 60 dB in t60_seconds. For 2 s, the 1117-sample line gets 10^(-3351/88200),
        // about 0.916.
        gain[i] = std::pow(10.0, -3.0 * LENGTHS[i] / (t60_seconds * SAMPLE_RATE));
        damping[i].set(damping_hz);
    }
    predelay.assign(size_t(samples_of(predelay_seconds)), 0.0f);
    for (int d = 0; d < 4; ++d) diffuser[d].assign(size_t(DIFFUSERS[d]), 0.0f);
}

void Reverb::process(float* left, float* right, int n) {
    constexpr double DIFFUSION = 0.7;
    for (int i = 0; i < n; ++i) {
        // Pre-delay, then four allpasses smear the onset into a dense cloud.
        double x = predelay[size_t(predelay_pos)];
        predelay[size_t(predelay_pos)] = 0.5f * (left[i] + right[i]);
        if (++predelay_pos == int(predelay.size())) predelay_pos = 0;
        for (int d = 0; d < 4; ++d) {
            std::vector<float>& line = diffuser[d];
            const double delayed = line[size_t(diffuser_pos[d])];
            // The same coefficient must appear here and in the output below; that makes the
            // section an allpass, which spreads echoes without colouring the spectrum.
            const double w = x + DIFFUSION * delayed;
            line[size_t(diffuser_pos[d])] = float(w);
            x = delayed - DIFFUSION * w;
            if (++diffuser_pos[d] == int(line.size())) diffuser_pos[d] = 0;
        }
        double out[LINES], sum = 0.0;
        for (int l = 0; l < LINES; ++l) {
            out[l] = lines[l][size_t(pos[l])];
            // Damping sits inside the loop, so high frequencies lose more on every pass and die
            // first.
            out[l] = damping[l].low(out[l]) * gain[l];
            sum += out[l];
        }
        double wet_l = 0.0, wet_r = 0.0;
        for (int l = 0; l < LINES; ++l) {
            // The factor is 2/8 and keeps the energy: a lone 1 becomes 0.75 and seven times -0.25,
            // whose squares again sum to 1. Decay therefore comes from gain and damping alone.
            const double mixed = out[l] - 0.25 * sum; // Householder reflection, 8 lines
            lines[l][size_t(pos[l])] = float(mixed + (l % 2 ? -0.35 : 0.35) * x);
            if (++pos[l] == length[l]) pos[l] = 0;
            const double sign = (l / 2) % 2 ? -1.0 : 1.0;
            (l % 2 ? wet_r : wet_l) += sign * out[l];
        }
        left[i] = float(0.5 * wet_l);
        right[i] = float(0.5 * wet_r);
    }
}

Chorus::Chorus() {
    // This holds 1764 samples; with the default settings the longest tap reaches 0.01757 s, about
    // 775 samples.
    line_left.assign(size_t(samples_of(0.04)), 0.0f);
    line_right.assign(line_left.size(), 0.0f);
}

void Chorus::process(float* left, float* right, int n) {
    const double dt = rate / SAMPLE_RATE;
    const int size = int(line_left.size());
    for (int i = 0; i < n; ++i) {
        line_left[size_t(pos)] = left[i];
        line_right[size_t(pos)] = right[i];
        double wet[2];
        for (int c = 0; c < 2; ++c) {
            const std::vector<float>& line = c ? line_right : line_left;
            // The right channel runs a quarter cycle ahead, and the second tap moves against the
            // first.
            const double p = phase + 0.25 * c;
            const double d1 = base + depth * sin_cycle(p);
            const double d2 = 1.37 * base + depth * sin_cycle(p + 0.5);
            wet[c] = 0.5 * (read_behind(line, pos, d1 * SAMPLE_RATE) +
                            read_behind(line, pos, d2 * SAMPLE_RATE));
        }
        left[i] = float((left[i] + mix * wet[0]) / (1.0 + 0.5 * mix));
        right[i] = float((right[i] + mix * wet[1]) / (1.0 + 0.5 * mix));
        if (++pos == size) pos = 0;
        phase += dt;
        phase -= std::floor(phase);
    }
}

void soft_clip(float* buf, int n, double drive) {
    // Output stays within 1/drive, so drive must not be zero.
    for (int i = 0; i < n; ++i) buf[i] = float(std::tanh(drive * buf[i]) / drive);
}

std::vector<float> duck_envelope(const std::vector<double>& hit_seconds, double from_seconds,
                                 int samples, double attack, double release) {
    std::vector<float> env(size_t(std::max(samples, 0)), 0.0f);
    const int span = samples_of(attack + 8.0 * release);
    for (double hit : hit_seconds) {
        // A hit before the window gives a negative index; the loop then starts at -first, so the
        // tail of an earlier hit carries in.
        const int first = trunc_to_int32(std::floor((hit - from_seconds) * SAMPLE_RATE));
        for (int k = std::max(0, -first); k < span && first + k < samples; ++k) {
            const double t = double(k) / SAMPLE_RATE;
            const double e = t < attack ? t / attack : std::exp(-(t - attack) / release);
            float& slot = env[size_t(first + k)];
            // Taking the larger value keeps overlapping hits within 1, where a sum would not.
            slot = std::max(slot, float(e));
        }
    }
    return env;
}

} // namespace qor::soundtrack
