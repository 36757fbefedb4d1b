// The score: instruments, tracks of timed notes and their mixer settings.
#pragma once

#include <vector>

namespace qor::soundtrack {

enum class Instrument {
    Pad,   // detuned saw stack through a slowly moving low-pass
    Drone, // sine and triangle, dark and steady
    Bass,  // saw and pulse through a 24 dB low-pass with its own envelope, plus a sine
    Lead,  // two detuned saws and a sub square, vibrato that fades in
    Pluck, // short pulse and saw with a snapping filter envelope
    Bell,  // two phase-modulation pairs, one inharmonic
    Tick,  // short high sine ping
    Kick,
    Boom, // a long, deep kick for accents
    Snare,
    Clap,
    ClosedHat,
    OpenHat,
    Crash,
    Riser, // noise sweeps: up, down, and a cymbal played backwards
    Fall,
    Swell,
};

// One note: start and length in seconds from the start of the music,
// MIDI pitch (60 = C4), velocity 0..1 and tone 0..1 (filter brightness).
struct NoteEvent {
    double start = 0.0, length = 0.0;
    int pitch = 60;
    float velocity = 1.0f, tone = 0.5f;
};

struct TrackMix {
    double gain_db = 0.0;
    double pan = 0.0;    // -1 left .. +1 right
    double reverb = 0.0; // send levels
    double delay = 0.0;
    double duck = 0.0;        // depth of the sidechain ducking under the kick
    double highpass_hz = 0.0; // 0: none
    bool chorus = false;
    double attack = 0.0, release = 0.0; // pitched voices; 0 keeps the instrument's own
};

struct Track {
    const char* name;
    Instrument instrument;
    TrackMix mix;
    std::vector<NoteEvent> notes;
};

struct Score {
    std::vector<Track> tracks;
    double length_seconds = 0.0;
    double delay_seconds = 0.375;      // ping-pong delay time (a dotted eighth)
    std::vector<double> duck_triggers; // kick times, seconds
};

// Seconds from the start of the music at a beat of the arrangement.
double beat_time(double beat);

// The piece.
Score compose();

} // namespace qor::soundtrack
