// The mixer: every track's voices are summed into one track buffer, which gets
// its high-pass, chorus, sidechain ducking, gain and pan before it joins the
// mix and the reverb and delay sends.
#include "render.h"

#include "dsp.h"
#include "instruments.h"

#include "core/numeric.h"

#include <algorithm>
#include <cmath>

namespace qor::soundtrack {

int sample_count(double seconds) {
    return trunc_to_int32(std::floor(seconds * SAMPLE_RATE + 0.5));
}

namespace {

void clear(StereoBuffer& b) {
    std::fill(b.left.begin(), b.left.end(), 0.0f);
    std::fill(b.right.begin(), b.right.end(), 0.0f);
}

// Renders one note into `out`, whose sample 0 lies at `from` seconds.
void render_note(const Track& track, const NoteEvent& note, uint64_t seed, double from,
                 StereoBuffer& out) {
    const int total = int(out.size());
    const int first = sample_count(note.start - from); // may lie before the buffer
    if (first >= total) return;
    std::unique_ptr<Voice> voice = make_voice(track, note, seed);
    float l[BLOCK], r[BLOCK];
    for (int at = first; at < total;) {
        std::fill(l, l + BLOCK, 0.0f);
        std::fill(r, r + BLOCK, 0.0f);
        const bool sounding = voice->render(l, r, BLOCK);
        for (int i = 0; i < BLOCK; ++i, ++at) {
            if (at < 0 || at >= total) continue;
            out.left[size_t(at)] += l[i];
            out.right[size_t(at)] += r[i];
        }
        if (!sounding) break;
    }
}

void highpass(StereoBuffer& b, double hz) {
    Biquad l, r;
    l.set(EqShape::HighPass, hz, 0.7071, 0.0);
    r.set(EqShape::HighPass, hz, 0.7071, 0.0);
    l.process(b.left.data(), int(b.size()));
    r.process(b.right.data(), int(b.size()));
}

// The track into the mix and the sends: pan by constant power (centre at
// unity), ducking by the sidechain envelope.
void mix_track(const StereoBuffer& track, const TrackMix& mix, const std::vector<float>& duck,
               StereoBuffer& dry, StereoBuffer& reverb_send, StereoBuffer& delay_send) {
    const double gain = db_to_gain(mix.gain_db);
    const double angle = (mix.pan + 1.0) * PI / 4.0;
    const double gl = gain * std::cos(angle) * std::sqrt(2.0);
    const double gr = gain * std::sin(angle) * std::sqrt(2.0);
    for (size_t i = 0; i < track.size(); ++i) {
        const double d = 1.0 - mix.duck * duck[i];
        const float l = float(track.left[i] * gl * d), r = float(track.right[i] * gr * d);
        dry.left[i] += l;
        dry.right[i] += r;
        reverb_send.left[i] += float(l * mix.reverb);
        reverb_send.right[i] += float(r * mix.reverb);
        delay_send.left[i] += float(l * mix.delay);
        delay_send.right[i] += float(r * mix.delay);
    }
}

} // namespace

StereoBuffer render_mix(const Score& score, double from, double to) {
    const size_t n = size_t(std::max(0, sample_count(to - from)));
    StereoBuffer dry(n), reverb_send(n), delay_send(n), track(n);
    const std::vector<float> duck = duck_envelope(score.duck_triggers, from, int(n), 0.004, 0.09);

    for (size_t t = 0; t < score.tracks.size(); ++t) {
        const Track& tr = score.tracks[t];
        clear(track);
        for (size_t k = 0; k < tr.notes.size(); ++k) {
            const NoteEvent& note = tr.notes[k];
            if (note.start >= to || note.start + note.length + MAX_TAIL_SECONDS < from) continue;
            render_note(tr, note, uint64_t(t) << 32 | uint64_t(k), from, track);
        }
        if (tr.mix.highpass_hz > 0.0) highpass(track, tr.mix.highpass_hz);
        if (tr.mix.chorus) Chorus().process(track.left.data(), track.right.data(), int(n));
        mix_track(track, tr.mix, duck, dry, reverb_send, delay_send);
    }

    // The delay's echoes also reach the reverb, so they sit in the same room.
    StereoDelay(score.delay_seconds, 0.4, 300.0, 4500.0)
        .process(delay_send.left.data(), delay_send.right.data(), int(n));
    for (size_t i = 0; i < n; ++i) {
        dry.left[i] += delay_send.left[i];
        dry.right[i] += delay_send.right[i];
        reverb_send.left[i] += 0.3f * delay_send.left[i];
        reverb_send.right[i] += 0.3f * delay_send.right[i];
    }
    Reverb(2.8, 6000.0, 0.022).process(reverb_send.left.data(), reverb_send.right.data(), int(n));
    // The reverb stays out of the bass range and breathes with the kick a little.
    highpass(reverb_send, 200.0);
    for (size_t i = 0; i < n; ++i) {
        const float d = 1.0f - 0.3f * duck[i];
        dry.left[i] += d * reverb_send.left[i];
        dry.right[i] += d * reverb_send.right[i];
    }
    return dry;
}

} // namespace qor::soundtrack
