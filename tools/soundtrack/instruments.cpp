// Instrument voices. Pitched voices share the gate handling; drums wrap a
// drum unit and live for as long as its envelope needs to fall by 100 dB.
#include "instruments.h"

#include "dsp.h"

#include "core/numeric.h"

#include <algorithm>
#include <cmath>

namespace qor::soundtrack {

namespace {

// Creates the voice for one note and adds its sound to a stereo mix until the voice reports that
// it is finished. make_voice picks the type; the caller then uses only render, which returns false
// at the end. Pitched voices get their length from the gate and the amplitude envelope: the shared
// render cuts the request into blocks and hands each to the voice's own block method. Drums
// instead count down a life in samples fixed at creation. All oscillator, filter and envelope
// state belongs to the voice, so notes can overlap freely.
int samples_of(double seconds) {
    return std::max(0, trunc_to_int32(seconds * SAMPLE_RATE + 0.5));
}

// Gate: the note is held for `gate` samples, then every envelope is released;
// the voice ends when the amplitude envelope is idle.
struct PitchedVoice : Voice {
    // Above zero it counts the samples still held, 0 means the release is due, and -1 means it has
    // been done, so release runs once. A note that rounds to 0 samples is released before its
    // first block, while the level is still zero, and ends silently.
    int gate = 0;
    Adsr amp;
    Adsr filter_env; // for the voices that sweep a filter; released with amp
    double freq = 440.0, velocity = 1.0, tone = 0.5;

    PitchedVoice(const Track& track, const NoteEvent& note, double attack, double decay,
                 double sustain, double release) {
        gate = samples_of(note.length);
        freq = midi_to_hz(note.pitch);
        velocity = note.velocity;
        tone = note.tone;
        // A track overrides the voice's own time only with a positive value; zero keeps the
        // default.
        amp.attack = track.mix.attack > 0.0 ? track.mix.attack : attack;
        amp.release = track.mix.release > 0.0 ? track.mix.release : release;
        amp.decay = decay;
        amp.sustain = sustain;
        amp.gate_on();
    }

    bool render(float* left, float* right, int n) final {
        for (int done = 0; done < n;) {
            int m = std::min(n - done, BLOCK);
            // Blocks are cut at the gate so that the release starts on the exact sample. With gate
            // 100 and 256 samples asked for, the blocks are 64 and 36 held, then 64, 64 and 28
            // released.
            if (gate > 0)
                m = std::min(m, gate);
            else if (gate == 0) {
                release();
                gate = -1;
            }
            block(left + done, right + done, m);
            if (gate > 0) gate -= m;
            done += m;
            // Stopping early leaves the rest of the buffers as they were, which is right because
            // voices add to the mix.
            if (amp.idle()) return false;
        }
        return true;
    }

    // Each implementation must advance amp by exactly n samples, since render relies on it to
    // become idle; otherwise the voice would not end.
    virtual void block(float* left, float* right, int n) = 0; // adds n <= BLOCK samples

    void release() {
        amp.gate_off();
        // Harmless for voices without a filter sweep: their envelope is idle, and gate_off leaves
        // an idle one alone.
        filter_env.gate_off();
    }

    void start_filter_env(double attack, double decay, double sustain, double release_time) {
        // Assigning a new Adsr also resets level and stage, so the sweep starts from zero.
        filter_env = Adsr{attack, decay, sustain, release_time};
        filter_env.gate_on();
    }

    // Adds a stereo pair shaped by the amplitude envelope and the velocity.
    void add_out(float* left, float* right, const float* l, const float* r, const float* env,
                 int n) const {
        for (int i = 0; i < n; ++i) {
            left[i] += float(velocity * env[i] * l[i]);
            right[i] += float(velocity * env[i] * r[i]);
        }
    }
};

// A whole block of one value (a constant frequency or modulation index).
void fill(float (&out)[BLOCK], double value) {
    std::fill(out, out + BLOCK, float(value));
}

struct PadVoice : PitchedVoice {
    Unison saws;
    Svf low_left, low_right;
    Lfo sweep;
    double cutoff;

    PadVoice(const Track& track, const NoteEvent& note, Rng& rng)
        : PitchedVoice(track, note, 0.4, 1.5, 0.85, 1.0), saws(Wave::Saw, 6, 22.0, 0.9, rng) {
        sweep.rate = 0.085;
        sweep.start_at(note.start, 0.0);
        // Squaring gives finer control at the dark end: tone 0.5 gives 1070 Hz, tone 1 gives 3320
        // Hz.
        cutoff = 320.0 + 3000.0 * tone * tone;
    }

    void block(float* left, float* right, int n) override {
        // l and r must start at zero because the unison stack adds into them.
        float f[BLOCK], l[BLOCK] = {}, r[BLOCK] = {}, env[BLOCK], mod[BLOCK], cut[BLOCK];
        fill(f, freq);
        saws.process(f, l, r, n);
        sweep.process(mod, n);
        // The sweep moves the cut-off by 30 % either way, so 1070 Hz ranges from 749 to 1391 Hz.
        for (int i = 0; i < n; ++i) cut[i] = float(cutoff * (1.0 + 0.3 * mod[i]));
        low_left.process(l, cut, 0.8, n);
        low_right.process(r, cut, 0.8, n);
        amp.process(env, n);
        add_out(left, right, l, r, env, n);
    }
};

// Sine, triangle and a touch of the octave, dark; it breathes: an LFO moves
// its level by +/-15 % every five seconds.
struct DroneVoice : PitchedVoice {
    Oscillator sine{Wave::Sine}, triangle{Wave::Triangle}, octave{Wave::Sine};
    Svf low;
    Lfo breath;

    DroneVoice(const Track& track, const NoteEvent& note)
        : PitchedVoice(track, note, 2.0, 1.0, 1.0, 2.0) {
        // The cut-off is fixed for the whole note, from 500 Hz at tone 0 to 1100 Hz at tone 1.
        low.set(500.0 + 600.0 * tone, 0.7071);
        breath.rate = 0.2;
        breath.start_at(note.start, 0.0);
    }

    void block(float* left, float* right, int n) override {
        float f[BLOCK], a[BLOCK], b[BLOCK], c[BLOCK], env[BLOCK], mod[BLOCK];
        fill(f, freq);
        sine.process(f, a, n);
        triangle.process(f, b, n);
        // f is reused for the octave, so both oscillators at the fundamental must have run by now.
        fill(f, 2.0 * freq);
        octave.process(f, c, n);
        for (int i = 0; i < n; ++i) a[i] += 0.35f * b[i] + 0.12f * c[i];
        low.process(a, n);
        amp.process(env, n);
        breath.process(mod, n);
        for (int i = 0; i < n; ++i) {
            const float v = float(velocity * env[i] * (1.0 + 0.15 * mod[i]) * a[i]);
            left[i] += v;
            right[i] += v;
        }
    }
};

struct BassVoice : PitchedVoice {
    Oscillator saw{Wave::Saw}, pulse{Wave::Pulse}, sine{Wave::Sine};
    Svf low1, low2;

    BassVoice(const Track& track, const NoteEvent& note)
        : PitchedVoice(track, note, 0.003, 0.5, 0.8, 0.06) {
        pulse.pulse_width = 0.35;
        start_filter_env(0.002, 0.35, 0.25, 0.1);
    }

    void block(float* left, float* right, int n) override {
        float f[BLOCK], a[BLOCK], b[BLOCK], c[BLOCK], fe[BLOCK], cut[BLOCK], env[BLOCK];
        fill(f, freq);
        saw.process(f, a, n);
        sine.process(f, c, n);
        // The pulse is about 5 cents sharp, so it drifts slowly against the saw: at 55 Hz they
        // beat once in about 6 s.
        fill(f, freq * 1.003);
        pulse.process(f, b, n);
        filter_env.process(fe, n);
        for (int i = 0; i < n; ++i) {
            a[i] = 0.5f * a[i] + 0.35f * b[i];
            // At tone 0.5 the cut-off peaks near 1540 Hz and settles at 452.5 Hz, where the
            // envelope's sustain is 0.25.
            cut[i] = float(90.0 + (250.0 + 2400.0 * tone) * fe[i]);
        }
        // Two 12 dB filters in series give a slope of 24 dB per octave; each needs its own state.
        low1.process(a, cut, 0.75, n);
        low2.process(a, cut, 0.9, n);
        for (int i = 0; i < n; ++i) a[i] += 0.6f * c[i]; // the sine stays unfiltered
        // Saturating before envelope and velocity keeps the amount of distortion the same for
        // loud, soft and fading notes.
        soft_clip(a, n, 1.4);
        amp.process(env, n);
        add_out(left, right, a, a, env, n);
    }
};

struct LeadVoice : PitchedVoice {
    Oscillator saw1{Wave::Saw}, saw2{Wave::Saw}, sub{Wave::Pulse};
    Svf low_left, low_right; // one saw leans left, the other right
    Lfo vibrato;
    // Samples rendered so far, which lets the vibrato fade continue across blocks.
    int age = 0;

    LeadVoice(const Track& track, const NoteEvent& note, Rng& rng)
        : PitchedVoice(track, note, 0.012, 0.8, 0.8, 0.3) {
        // Random starting phases make the two saws combine differently from note to note, yet
        // repeatably for a given seed.
        saw1.phase = rng.uniform();
        saw2.phase = rng.uniform();
        start_filter_env(0.005, 0.7, 0.5, 0.3);
        vibrato.rate = 5.3;
    }

    void block(float* left, float* right, int n) override {
        float vib[BLOCK], f1[BLOCK], f2[BLOCK], fs[BLOCK], a[BLOCK], b[BLOCK], c[BLOCK];
        float fe[BLOCK], cut[BLOCK], env[BLOCK];
        vibrato.process(vib, n);
        for (int i = 0; i < n; ++i) {
            // Vibrato fades in from 0.25 s to 0.65 s into the note, 18 cents deep.
            const double seconds = double(age + i) / SAMPLE_RATE;
            const double depth = 0.18 * std::clamp((seconds - 0.25) / 0.4, 0.0, 1.0);
            // Depth is in semitones, hence the division by 12. At full depth the peak factor is
            // 2^0.015, about 1.0104, which takes 440 Hz to 444.6 Hz.
            const double bend = std::pow(2.0, depth * vib[i] / 12.0);
            f1[i] = float(freq * bend * 0.99654); // -6 cents
            f2[i] = float(freq * bend * 1.00347); // +6 cents
            // The sub shares the bend, so it stays an octave below the saws during vibrato.
            fs[i] = float(0.5 * freq * bend);
        }
        age += n;
        saw1.process(f1, a, n);
        saw2.process(f2, b, n);
        sub.process(fs, c, n);
        filter_env.process(fe, n);
        // The envelope works on the upper half of the range: at tone 0.5 the cut-off peaks at 3300
        // Hz, rests at 2475 Hz in the sustain, and approaches 1650 Hz after release.
        for (int i = 0; i < n; ++i) cut[i] = float((800.0 + 5000.0 * tone) * (0.5 + 0.5 * fe[i]));
        for (int i = 0; i < n; ++i) {
            // Equal shares on both sides keep the sub in the centre while the saws are spread.
            a[i] += 0.3f * c[i];
            b[i] += 0.3f * c[i];
        }
        low_left.process(a, cut, 0.9, n);
        low_right.process(b, cut, 0.9, n);
        amp.process(env, n);
        add_out(left, right, a, b, env, n);
    }
};

struct PluckVoice : PitchedVoice {
    Oscillator pulse{Wave::Pulse}, saw{Wave::Saw};
    Svf low;

    // With sustain zero the note dies away even while held, but the decay stage does not turn idle
    // by itself, so the voice still lasts until the gate closes and the release ends.
    PluckVoice(const Track& track, const NoteEvent& note, Rng& rng)
        : PitchedVoice(track, note, 0.002, 0.6, 0.0, 0.12) {
        pulse.pulse_width = 0.3;
        pulse.phase = rng.uniform();
        saw.phase = rng.uniform();
        start_filter_env(0.001, 0.25, 0.0, 0.1);
    }

    void block(float* left, float* right, int n) override {
        float f[BLOCK], a[BLOCK], b[BLOCK], fe[BLOCK], cut[BLOCK], env[BLOCK];
        fill(f, freq);
        pulse.process(f, a, n);
        fill(f, freq * 1.004);
        saw.process(f, b, n);
        filter_env.process(fe, n);
        for (int i = 0; i < n; ++i) {
            a[i] = 0.6f * a[i] + 0.4f * b[i];
            // The brightness falls faster than the level: at tone 0.5 the cut-off drops from about
            // 2950 Hz toward 200 Hz, with a decay of 0.25 s against 0.6 s for the amplitude.
            cut[i] = float(200.0 + 5500.0 * tone * fe[i]);
        }
        low.process(a, cut, 1.4, n);
        amp.process(env, n);
        for (int i = 0; i < n; ++i) {
            const float v = float(velocity * env[i] * a[i]);
            left[i] += v;
            right[i] += v;
        }
    }
};

// Two phase-modulation pairs per side, slightly detuned against each other:
// an inharmonic one (ratio 3.51) gives the strike, a harmonic one the body.
struct BellVoice : PitchedVoice {
    PhaseMod strike_left{3.51}, strike_right{3.51}, body_left{1.0}, body_right{1.0};
    double strike_index, body_index, strike_fall, body_fall;

    BellVoice(const Track& track, const NoteEvent& note)
        : PitchedVoice(track, note, 0.0015, 3.5, 0.0, 1.5) {
        // Tone sets how bright the strike is, with an index from 0.25 to 0.55.
        strike_index = 0.25 + 0.3 * tone;
        body_index = 0.2;
        strike_fall = t60_factor(1.0);
        body_fall = t60_factor(2.5);
    }

    void block(float* left, float* right, int n) override {
        float fl[BLOCK], fr[BLOCK], si[BLOCK] = {}, bi[BLOCK] = {}, a[BLOCK], b[BLOCK], c[BLOCK],
                                    d[BLOCK];
        float env[BLOCK];
        // The sides differ by 0.06 %, so a 1000 Hz bell sounds at 999.7 Hz left and 1000.3 Hz
        // right, a slow drift across the stereo field.
        fill(fl, freq * 0.9997);
        fill(fr, freq * 1.0003);
        for (int i = 0; i < n; ++i) {
            si[i] = float(strike_index);
            bi[i] = float(body_index);
            // Both indices are members, so their fall continues over block borders. They shrink
            // faster than the 3.5 s amplitude decay, which leaves nearly pure sines at the end.
            strike_index *= strike_fall;
            body_index *= body_fall;
        }
        strike_left.process(fl, si, a, n);
        strike_right.process(fr, si, b, n);
        body_left.process(fl, bi, c, n);
        body_right.process(fr, bi, d, n);
        amp.process(env, n);
        for (int i = 0; i < n; ++i) {
            left[i] += float(velocity * env[i] * (0.45 * a[i] + 0.6 * c[i]));
            right[i] += float(velocity * env[i] * (0.45 * b[i] + 0.6 * d[i]));
        }
    }
};

struct TickVoice : PitchedVoice {
    PhaseMod ping{2.76};

    // The envelope raises this attack to its minimum of 1 ms.
    TickVoice(const Track& track, const NoteEvent& note)
        : PitchedVoice(track, note, 0.0005, 0.09, 0.0, 0.05) {}

    void block(float* left, float* right, int n) override {
        float f[BLOCK], index[BLOCK], out[BLOCK], env[BLOCK];
        fill(f, freq);
        // The index stays constant, so only the level changes during the tick, not its colour.
        fill(index, 0.12);
        ping.process(f, index, out, n);
        amp.process(env, n);
        for (int i = 0; i < n; ++i) {
            const float v = float(velocity * env[i] * out[i]);
            left[i] += v;
            right[i] += v;
        }
    }
};

// A drum unit with a mono process(out, n), sounding for `life` samples.
template <typename Unit> struct MonoDrum : Voice {
    Unit unit;
    int life;

    MonoDrum(Unit u, double seconds) : unit(std::move(u)), life(samples_of(seconds)) {}

    bool render(float* left, float* right, int n) override {
        float out[BLOCK];
        // The scratch buffer holds one block, so longer requests are split; the unit writes into
        // it and the loop then adds it equally to both sides.
        for (int done = 0; done < n; done += BLOCK) {
            const int m = std::min(BLOCK, n - done);
            unit.process(out, m);
            for (int i = 0; i < m; ++i) {
                left[done + i] += out[i];
                right[done + i] += out[i];
            }
        }
        // Life is checked once per call, so the last call is still rendered in full: with 100
        // samples left and 256 asked for, all 256 sound before false is returned.
        life -= n;
        return life > 0;
    }
};

// A unit with a stereo process(left, right, n) that adds its output.
template <typename Unit> struct StereoDrum : Voice {
    Unit unit;
    int life;

    StereoDrum(Unit u, double seconds) : unit(std::move(u)), life(samples_of(seconds)) {}

    bool render(float* left, float* right, int n) override {
        // No scratch buffer is involved here, so the whole request goes through in one call.
        unit.process(left, right, n);
        life -= n;
        return life > 0;
    }
};

// Time for a fall of 100 dB at 60 dB per `t60`.
double silent_after(double t60) {
    // A kick with a decay of 0.45 s lives for 0.75 s.
    return t60 * 100.0 / 60.0;
}

std::unique_ptr<Voice> drum_voice(Instrument instrument, const NoteEvent& note, uint64_t seed) {
    switch (instrument) {
    case Instrument::Kick:
    case Instrument::Boom: {
        Kick k;
        // A boom is the same unit tuned lower, with a slower sweep, less click and a decay of 2.2
        // s, hence a life of about 3.67 s.
        if (instrument == Instrument::Boom) {
            k.start_hz = 120.0;
            k.end_hz = 36.0;
            k.sweep = 0.09;
            k.decay = 2.2;
            k.click = 0.15;
        }
        k.velocity = note.velocity;
        // This replaces the unit's built-in seed; without it every hit would use the same noise.
        k.rng = Rng(seed);
        const double life = silent_after(k.decay);
        return std::make_unique<MonoDrum<Kick>>(k, life);
    }
    case Instrument::Snare: {
        Snare sn;
        sn.velocity = note.velocity;
        sn.rng = Rng(seed);
        return std::make_unique<MonoDrum<Snare>>(sn, silent_after(sn.decay) + 0.05);
    }
    case Instrument::Clap: {
        Clap c;
        c.velocity = note.velocity;
        c.rng = Rng(seed);
        return std::make_unique<MonoDrum<Clap>>(c, 0.018 + silent_after(0.32) + 0.05);
    }
    case Instrument::ClosedHat:
    case Instrument::OpenHat: {
        Hat h(instrument == Instrument::OpenHat ? 0.4 : 0.06);
        h.velocity = note.velocity;
        h.rng = Rng(seed);
        return std::make_unique<MonoDrum<Hat>>(h, silent_after(h.decay) + 0.02);
    }
    case Instrument::Crash: {
        Crash c;
        c.velocity = note.velocity;
        c.rng_left = Rng(seed);
        // The right channel needs a different seed, or both sides would carry identical noise and
        // collapse to the centre. Deriving it from the same seed keeps the render repeatable.
        c.rng_right = Rng(seed ^ 0x9E3779B97F4A7C15ull);
        return std::make_unique<StereoDrum<Crash>>(c, silent_after(c.decay));
    }
    // Whatever has no case here or in make_voice ends up as a sweep, and as a swell unless it is
    // Riser or Fall. A new instrument therefore needs its own case.
    default: {
        Sweep w;
        w.kind = instrument == Instrument::Riser  ? SweepKind::Rise
                 : instrument == Instrument::Fall ? SweepKind::Fall
                                                  : SweepKind::Swell;
        w.length = note.length;
        w.velocity = note.velocity;
        w.rng_left = Rng(seed);
        w.rng_right = Rng(seed ^ 0x9E3779B97F4A7C15ull);
        // A sweep lasts exactly the note's length and gets no extra tail.
        return std::make_unique<StereoDrum<Sweep>>(w, note.length);
    }
    }
}

} // namespace

std::unique_ptr<Voice> make_voice(const Track& track, const NoteEvent& note, uint64_t seed) {
    // Only Pad, Lead and Pluck draw from this generator; drums receive the seed itself, and the
    // other pitched voices do not depend on it.
    Rng rng(seed);
    switch (track.instrument) {
    case Instrument::Pad:
        return std::make_unique<PadVoice>(track, note, rng);
    case Instrument::Drone:
        return std::make_unique<DroneVoice>(track, note);
    case Instrument::Bass:
        return std::make_unique<BassVoice>(track, note);
    case Instrument::Lead:
        return std::make_unique<LeadVoice>(track, note, rng);
    case Instrument::Pluck:
        return std::make_unique<PluckVoice>(track, note, rng);
    case Instrument::Bell:
        return std::make_unique<BellVoice>(track, note);
    case Instrument::Tick:
        return std::make_unique<TickVoice>(track, note);
    default:
        return drum_voice(track.instrument, note, seed);
    }
}

} // namespace qor::soundtrack
