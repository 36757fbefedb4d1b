// Filters: the voices' state-variable filter, equaliser sections, one-poles.
#include "dsp.h"

#include <algorithm>
#include <cmath>

namespace qor::soundtrack {

// Shapes spectra with recursive filters that keep their history in the struct. For each, set turns
// a frequency into coefficients and leaves the history alone, so a cut-off can move while sound is
// running. The state-variable filter needs set before its first block, because its a1 to a3 start
// at zero; a fresh equaliser section passes the signal unchanged. Here the cut-off is held between
// 10 Hz and 19845 Hz, as the tangent grows without bound toward half the sample rate.
void Svf::set(double cutoff_hz, double q) {
    const double fc = std::clamp(cutoff_hz, 10.0, 0.45 * SAMPLE_RATE);
    const double g = std::tan(PI * fc / SAMPLE_RATE);
    k = 1.0 / q;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

void Svf::process(float* buf, int n) {
    for (int i = 0; i < n; ++i) {
        const double v0 = buf[i];
        const double v3 = v0 - ic2;
        // The feedback loop is solved algebraically, so v1 (band) and v2 (low) already include the
        // current input.
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        double y;
        switch (mode) {
        case FilterMode::LowPass:
            y = v2;
            break;
        case FilterMode::HighPass:
            y = v0 - k * v1 - v2;
            break;
        default:
            y = k * v1;
            break;
        }
        buf[i] = float(y);
    }
}

void Svf::process(float* buf, const float* cutoff_hz, double q, int n) {
    constexpr int STEP = 8;
    // Each group uses the cut-off of its first sample; 20 samples run as 8, 8 and 4.
    for (int start = 0; start < n; start += STEP) {
        set(cutoff_hz[start], q);
        process(buf + start, std::min(STEP, n - start));
    }
}

void Biquad::set(EqShape shape, double hz, double q, double gain_db) {
    const double w = 2.0 * PI * hz / SAMPLE_RATE;
    const double cw = std::cos(w), sw = std::sin(w);
    const double alpha = sw / (2.0 * q);
    // Dividing by 40 gives the square root of the gain, because the shapes apply A twice: for +6
    // dB, A is 1.413 and the peak reaches A * A, about 1.995.
    const double A = std::pow(10.0, gain_db / 40.0);
    double c[6] = {1, 0, 0, 1, 0, 0}; // b0 b1 b2 a0 a1 a2
    switch (shape) {
    case EqShape::LowShelf: {
        const double s = 2.0 * std::sqrt(A) * alpha;
        c[0] = A * ((A + 1) - (A - 1) * cw + s);
        c[1] = 2 * A * ((A - 1) - (A + 1) * cw);
        c[2] = A * ((A + 1) - (A - 1) * cw - s);
        c[3] = (A + 1) + (A - 1) * cw + s;
        c[4] = -2 * ((A - 1) + (A + 1) * cw);
        c[5] = (A + 1) + (A - 1) * cw - s;
        break;
    }
    case EqShape::HighShelf: {
        const double s = 2.0 * std::sqrt(A) * alpha;
        c[0] = A * ((A + 1) + (A - 1) * cw + s);
        c[1] = -2 * A * ((A - 1) + (A + 1) * cw);
        c[2] = A * ((A + 1) + (A - 1) * cw - s);
        c[3] = (A + 1) - (A - 1) * cw + s;
        c[4] = 2 * ((A - 1) - (A + 1) * cw);
        c[5] = (A + 1) - (A - 1) * cw - s;
        break;
    }
    case EqShape::Peak:
        c[0] = 1 + alpha * A;
        c[1] = -2 * cw;
        c[2] = 1 - alpha * A;
        c[3] = 1 + alpha / A;
        c[4] = -2 * cw;
        c[5] = 1 - alpha / A;
        break;
    case EqShape::HighPass:
        c[0] = (1 + cw) / 2;
        c[1] = -(1 + cw);
        c[2] = (1 + cw) / 2;
        c[3] = 1 + alpha;
        c[4] = -2 * cw;
        c[5] = 1 - alpha;
        break;
    case EqShape::LowPass:
        c[0] = (1 - cw) / 2;
        c[1] = 1 - cw;
        c[2] = (1 - cw) / 2;
        c[3] = 1 + alpha;
        c[4] = -2 * cw;
        c[5] = 1 - alpha;
        break;
    }
    // Scaling by a0 here lets tick leave it out.
    b0 = c[0] / c[3];
    b1 = c[1] / c[3];
    b2 = c[2] / c[3];
    a1 = c[4] / c[3];
    a2 = c[5] / c[3];
}

double Biquad::tick(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value must be moved before the newer one replaces it.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void Biquad::process(float* buf, int n) {
    for (int i = 0; i < n; ++i) buf[i] = float(tick(buf[i]));
}

void OnePole::set(double cutoff_hz) {
    // The share of the remaining distance covered per sample; 1000 Hz gives about 0.133.
    a = 1.0 - std::exp(-2.0 * PI * cutoff_hz / SAMPLE_RATE);
}

} // namespace qor::soundtrack
