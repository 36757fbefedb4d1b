// Master bus and meters.
#include "master.h"

#include "dsp.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace qor::soundtrack {

namespace {

// K-weighting: the head's high shelf (+4 dB above ~1.7 kHz) and the RLB
// high-pass (~38 Hz), derived from their analogue prototypes for 44.1 kHz.
void k_weighting(Biquad& shelf, Biquad& highpass) {
    {
        const double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(PI * f0 / SAMPLE_RATE);
        const double vh = std::pow(10.0, gain_db / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(PI * f0 / SAMPLE_RATE);
        const double a0 = 1.0 + k / q + k * k;
        highpass.b0 = 1.0;
        highpass.b1 = -2.0;
        highpass.b2 = 1.0;
        highpass.a1 = 2.0 * (k * k - 1.0) / a0;
        highpass.a2 = (1.0 - k / q + k * k) / a0;
    }
}

// 4x interpolation: a Blackman-windowed sinc, 13 taps for each of the three
// in-between phases; COEF[p - 1][d + 6] weighs x[m + d] for the value at m + p/4.
struct Interpolator {
    double coef[3][13];
    Interpolator() {
        for (int p = 1; p <= 3; ++p) {
            for (int d = -6; d <= 6; ++d) {
                const double j = p - 4.0 * d; // distance in oversampled steps
                const double x = j / 4.0;
                const double sinc = std::sin(PI * x) / (PI * x);
                const double w =
                    0.42 + 0.5 * std::cos(PI * j / 28.0) + 0.08 * std::cos(2.0 * PI * j / 28.0);
                coef[p - 1][d + 6] = std::abs(j) < 28.0 ? sinc * w : 0.0;
            }
        }
    }
    // Largest magnitude among x[m] and the three points after it.
    double peak(const std::vector<float>& x, size_t m) const {
        double best = std::abs(double(x[m]));
        const size_t n = x.size();
        for (int p = 0; p < 3; ++p) {
            double y = 0.0;
            for (int d = -6; d <= 6; ++d) {
                const long i = long(m) + d;
                if (i >= 0 && size_t(i) < n) y += coef[p][d + 6] * x[size_t(i)];
            }
            best = std::max(best, std::abs(y));
        }
        return best;
    }
};

void master_eq(StereoBuffer& b) {
    for (std::vector<float>* ch : {&b.left, &b.right}) {
        Biquad rumble, low, mud, presence, air;
        rumble.set(EqShape::HighPass, 24.0, 0.7071, 0.0); // also removes any DC
        low.set(EqShape::LowShelf, 110.0, 0.7071, 1.0);
        mud.set(EqShape::Peak, 320.0, 0.9, -1.5);
        presence.set(EqShape::Peak, 3500.0, 0.8, 1.5);
        air.set(EqShape::HighShelf, 9000.0, 0.7071, 0.5);
        for (float& v : *ch) v = float(air.tick(presence.tick(mud.tick(low.tick(rumble.tick(v))))));
    }
}

} // namespace

double integrated_loudness(const StereoBuffer& b) {
    constexpr int HOP = SAMPLE_RATE / 10; // 100 ms
    const size_t hops = b.size() / HOP;
    std::vector<double> energy(hops, 0.0); // K-weighted sum of squares per hop, both channels
    for (const std::vector<float>* ch : {&b.left, &b.right}) {
        Biquad shelf, highpass;
        k_weighting(shelf, highpass);
        for (size_t h = 0; h < hops; ++h) {
            double sum = 0.0;
            for (size_t i = h * HOP; i < (h + 1) * HOP; ++i) {
                const double y = highpass.tick(shelf.tick((*ch)[i]));
                sum += y * y;
            }
            energy[h] += sum;
        }
    }
    std::vector<double> blocks; // mean square of each 400 ms block
    for (size_t h = 3; h < hops; ++h)
        blocks.push_back((energy[h] + energy[h - 1] + energy[h - 2] + energy[h - 3]) / (4.0 * HOP));
    auto lufs = [](double power) { return -0.691 + 10.0 * std::log10(power); };
    auto gated_mean = [&](double threshold) {
        double sum = 0.0;
        int count = 0;
        for (double z : blocks)
            if (z > 0.0 && lufs(z) > threshold) sum += z, ++count;
        return count ? sum / count : 0.0;
    };
    const double absolute = gated_mean(-70.0);
    if (absolute <= 0.0) return -HUGE_VAL;
    return lufs(gated_mean(lufs(absolute) - 10.0));
}

double true_peak(const StereoBuffer& b) {
    const Interpolator interp;
    double peak = 0.0;
    for (size_t m = 0; m < b.size(); ++m)
        peak = std::max({peak, interp.peak(b.left, m), interp.peak(b.right, m)});
    return peak;
}

void limit(StereoBuffer& b, double ceiling, double lookahead, double release) {
    const size_t n = b.size();
    if (n == 0) return;
    const Interpolator interp;
    const size_t window = size_t(std::max(1.0, std::round(lookahead * SAMPLE_RATE)));
    // Gain each sample needs on its own.
    std::vector<double> need(n);
    for (size_t m = 0; m < n; ++m) {
        const double peak = std::max(interp.peak(b.left, m), interp.peak(b.right, m));
        need[m] = peak > ceiling ? ceiling / peak : 1.0;
    }
    // Smallest need in the window ahead (a monotonic queue), with recovery
    // limited to the release time constant.
    std::vector<double> held(n);
    std::deque<size_t> queue;
    const double recover = std::exp(-1.0 / (release * SAMPLE_RATE));
    double previous = 1.0;
    for (size_t j = n; j-- > 0;) {
        while (!queue.empty() && need[queue.back()] >= need[j]) queue.pop_back();
        queue.push_back(j);
        while (queue.front() >= j + window) queue.pop_front();
        held[j] = need[queue.front()];
    }
    for (size_t j = 0; j < n; ++j) {
        held[j] = std::min(held[j], 1.0 - (1.0 - previous) * recover);
        previous = held[j];
    }
    // Moving average over the window behind: the gain glides down before each
    // peak and never exceeds what any sample in reach needs.
    double sum = double(window); // the samples before the start count as gain 1
    std::vector<double> history(window, 1.0);
    for (size_t m = 0; m < n; ++m) {
        sum += held[m] - history[m % window];
        history[m % window] = held[m];
        const double g = sum / double(window);
        b.left[m] = float(b.left[m] * g);
        b.right[m] = float(b.right[m] * g);
    }
}

MasterReport master_bus(StereoBuffer& b, double target_lufs, double ceiling_dbtp, double fade) {
    master_eq(b);
    const size_t fade_samples = std::min(b.size(), size_t(std::max(0, sample_count(fade))));
    for (size_t i = 0; i < fade_samples; ++i) {
        const double x = double(i) / double(fade_samples); // 0 at the end .. 1
        const float g = float(0.5 - 0.5 * std::cos(PI * x));
        b.left[b.size() - 1 - i] *= g;
        b.right[b.size() - 1 - i] *= g;
    }
    const StereoBuffer source = b;
    const double ceiling = db_to_gain(ceiling_dbtp);
    MasterReport report{target_lufs - integrated_loudness(source), 0.0, 0.0};
    // The limiter takes some loudness away; a few rounds settle the gain.
    for (int round = 0; round < 4; ++round) {
        const float g = float(db_to_gain(report.gain_db));
        for (size_t i = 0; i < b.size(); ++i) {
            b.left[i] = source.left[i] * g;
            b.right[i] = source.right[i] * g;
        }
        limit(b, ceiling);
        report.loudness = integrated_loudness(b);
        if (std::abs(report.loudness - target_lufs) < 0.05) break;
        report.gain_db += target_lufs - report.loudness;
    }
    report.true_peak_db = 20.0 * std::log10(std::max(true_peak(b), 1e-9));
    return report;
}

} // namespace qor::soundtrack
