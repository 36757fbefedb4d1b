// Building blocks of the soundtrack synthesizer.
//
// Every unit keeps its state in a plain struct and renders blocks of samples:
// 44.1 kHz, 32-bit float, nominal full scale +/-1. Frequencies are in Hz,
// times in seconds, envelope decay and release times are the time to fall by
// 60 dB. Randomness comes only from Rng instances seeded with fixed numbers,
// so a render is the same on every run.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace qor::soundtrack {

constexpr int SAMPLE_RATE = 44100;
constexpr double PI = 3.14159265358979323846;
constexpr int BLOCK = 64; // samples per block in the voice loops

double midi_to_hz(double note); // 69 = A4 = 440 Hz
double db_to_gain(double db);
// Per-sample factor of an exponential fall of 60 dB in `seconds`.
double t60_factor(double seconds);
// sin(2 pi phase) from a polynomial: the same bits on every machine, and
// quicker than the library's sine (error below 1e-8).
inline double sin_cycle(double phase) {
    double x = phase - std::floor(phase); // [0, 1)
    if (x > 0.75)
        x -= 1.0; // (-0.25, 0]
    else if (x > 0.25)
        x = 0.5 - x; // [-0.25, 0.25], same sine
    const double z = 2.0 * PI * x, z2 = z * z;
    // Taylor series to z^13; |z| <= pi/2.
    return z * (1.0 -
                z2 / 6.0 *
                    (1.0 -
                     z2 / 20.0 *
                         (1.0 - z2 / 42.0 *
                                    (1.0 - z2 / 72.0 * (1.0 - z2 / 110.0 * (1.0 - z2 / 156.0))))));
}

// PCG32: deterministic noise and voice variety.
struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed);
    uint32_t next();
    double uniform(); // [0, 1)
    double bipolar(); // [-1, 1)
};

// ---- oscillators.cpp -------------------------------------------------------

enum class Wave { Sine, Saw, Pulse, Triangle, Noise };

// One oscillator; saw and pulse carry polyBLEP corrections at their steps and
// the triangle polyBLAMP corrections at its corners, so none of them aliases
// audibly. phase counts cycles in [0, 1).
struct Oscillator {
    Wave wave = Wave::Saw;
    double phase = 0.0;
    double pulse_width = 0.5; // Pulse: fraction of the cycle at +1 (DC removed)
    Rng rng{1};               // Noise source

    // Writes n samples at the per-sample frequencies freq_hz.
    void process(const float* freq_hz, float* out, int n);
};

// A stack of detuned oscillators spread across the stereo field.
struct Unison {
    std::vector<Oscillator> voices;
    std::vector<double> ratio; // frequency ratio of each voice
    std::vector<float> gain_left, gain_right;

    // spread_cents: distance between the outermost voices; width 0..1.
    Unison(Wave wave, int count, double spread_cents, double width, Rng& rng);
    // Adds the stack at the per-sample frequencies into left and right.
    void process(const float* freq_hz, float* left, float* right, int n);
};

// Two-operator phase modulation: sin(2 pi (carrier + index * sin(2 pi modulator))).
struct PhaseMod {
    double ratio = 1.0; // modulator frequency / carrier frequency
    double carrier = 0.0, modulator = 0.0;

    void process(const float* freq_hz, const float* index, float* out, int n);
};

// ---- envelope.cpp ----------------------------------------------------------

// Linear attack, exponential decay toward the sustain level, exponential
// release from wherever the level is when the gate closes.
struct Adsr {
    double attack = 0.005, decay = 0.3, sustain = 1.0, release = 0.2;
    enum class Stage { Idle, Attack, Decay, Release } stage = Stage::Idle;
    double level = 0.0;

    void gate_on() { stage = Stage::Attack; }
    void gate_off();
    bool idle() const { return stage == Stage::Idle; }
    void process(float* out, int n);
};

enum class LfoShape { Sine, Triangle };

// Low-frequency oscillator, output -1..1. Voices start it at the phase the
// absolute start time gives, so a modulation runs on unbroken across notes.
struct Lfo {
    double rate = 1.0;
    double phase = 0.0; // cycles
    LfoShape shape = LfoShape::Sine;

    void start_at(double seconds, double phase_offset);
    void process(float* out, int n);
};

// ---- filter.cpp ------------------------------------------------------------

enum class FilterMode { LowPass, HighPass, BandPass };

// Trapezoidal (zero-delay feedback) state-variable filter, 12 dB/octave.
// q = 0.7071 gives a Butterworth low- or high-pass, -3 dB at the cut-off; the
// band-pass is normalised to 0 dB at its centre.
struct Svf {
    FilterMode mode = FilterMode::LowPass;
    double ic1 = 0.0, ic2 = 0.0;
    double k = 1.4142, a1 = 0.0, a2 = 0.0, a3 = 0.0;

    void set(double cutoff_hz, double q);
    void process(float* buf, int n); // in place
    // In place, with the cut-off given per sample (coefficients every 8 samples).
    void process(float* buf, const float* cutoff_hz, double q, int n);
};

enum class EqShape { LowShelf, HighShelf, Peak, HighPass, LowPass };

// Second-order equaliser section (direct form I, double precision).
struct Biquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    void set(EqShape shape, double hz, double q, double gain_db);
    double tick(double x);
    void process(float* buf, int n);
};

// One-pole low-pass (or its complement, a high-pass) for damping loops.
struct OnePole {
    double a = 0.0, z = 0.0;
    void set(double cutoff_hz);
    double low(double x) { return z += a * (x - z); }
    double high(double x) { return x - low(x); }
};

// ---- drums.cpp -------------------------------------------------------------

// Sine kick with an exponential pitch sweep and a short noise click.
struct Kick {
    double start_hz = 170.0, end_hz = 48.0, sweep = 0.03, decay = 0.45, click = 0.5;
    double velocity = 1.0;
    double phase = 0.0, time = 0.0;
    Rng rng{7};

    void process(float* out, int n);
};

// Two damped tones plus band-limited noise: snare.
struct Snare {
    double tone_hz = 190.0, decay = 0.28, velocity = 1.0;
    double p1 = 0.0, p2 = 0.0, time = 0.0;
    Rng rng{11};
    Svf noise_hp{FilterMode::HighPass}, noise_bp{FilterMode::BandPass};

    Snare();
    void process(float* out, int n);
};

// Noise through a band-pass with three quick bursts before the tail.
struct Clap {
    double velocity = 1.0, time = 0.0;
    Rng rng{13};
    Svf band{FilterMode::BandPass};

    Clap();
    void process(float* out, int n);
};

// Six detuned square waves and noise, high-passed: closed or open hi-hat.
struct Hat {
    double decay = 0.06, velocity = 1.0, time = 0.0;
    Oscillator squares[6];
    Rng rng{17};
    Svf band{FilterMode::BandPass}, high{FilterMode::HighPass};

    explicit Hat(double decay_seconds);
    void process(float* out, int n);
};

// Crash cymbal: two decorrelated noise channels plus metal, long decay.
struct Crash {
    double decay = 2.8, velocity = 1.0, time = 0.0;
    Rng rng_left{19}, rng_right{23};
    Oscillator metal[4];
    Svf hp_left{FilterMode::HighPass}, hp_right{FilterMode::HighPass};
    Svf lp_left{FilterMode::LowPass}, lp_right{FilterMode::LowPass};

    Crash();
    void process(float* left, float* right, int n);
};

// Stereo noise through a swept band-pass: a riser (up), a fall (down) or a
// reversed cymbal (swell) over `length` seconds.
enum class SweepKind { Rise, Fall, Swell };
struct Sweep {
    SweepKind kind = SweepKind::Rise;
    double length = 2.0, velocity = 1.0, time = 0.0;
    Rng rng_left{29}, rng_right{31};
    Svf bp_left{FilterMode::BandPass}, bp_right{FilterMode::BandPass};

    void process(float* left, float* right, int n);
};

// ---- effects.cpp -----------------------------------------------------------

// Ping-pong delay: the mono sum enters the left line, each line feeds the
// other through a band-limiting filter. Output is the wet signal only.
struct StereoDelay {
    std::vector<float> line_left, line_right;
    int length = 1, pos = 0;
    double feedback = 0.4;
    OnePole lp_left, lp_right, hp_left, hp_right;

    StereoDelay(double seconds, double feedback, double low_hz, double high_hz);
    void process(float* left, float* right, int n); // in place, wet only
};

// Feedback-delay network reverb: pre-delay, input diffusion, eight damped
// lines mixed by a Householder matrix. Output is the wet signal only.
struct Reverb {
    static constexpr int LINES = 8;
    std::vector<float> lines[LINES];
    int length[LINES], pos[LINES];
    double gain[LINES];
    OnePole damping[LINES];
    std::vector<float> predelay;
    int predelay_pos = 0;
    std::vector<float> diffuser[4];
    int diffuser_pos[4] = {0, 0, 0, 0};

    Reverb(double t60_seconds, double damping_hz, double predelay_seconds);
    void process(float* left, float* right, int n); // in place, wet only
};

// Two modulated delay taps per channel, mixed with the dry signal.
struct Chorus {
    std::vector<float> line_left, line_right;
    int pos = 0;
    double phase = 0.0, rate = 0.33, base = 0.011, depth = 0.0025, mix = 0.45;

    Chorus();
    void process(float* left, float* right, int n); // in place
};

// tanh saturation normalised so that small signals pass at unity gain.
void soft_clip(float* buf, int n, double drive);

// Sidechain envelope e(t) in 0..1 for `samples` samples from `from_seconds`:
// e rises linearly within `attack` seconds after each hit and falls back
// exponentially with the time constant `release`. A ducked track is scaled by
// 1 - depth * e(t).
std::vector<float> duck_envelope(const std::vector<double>& hit_seconds, double from_seconds,
                                 int samples, double attack, double release);

} // namespace qor::soundtrack
