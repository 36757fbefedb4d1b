// The piece: an original soundtrack in D minor, nominally 120 beats per minute.
//
// Harmony. Key D minor (natural minor, with the raised leading tone C# in the
// dominant A). The main progression is Dm - Bb - F - C, answered by
// Dm - Bb - Gm - A; the break moves through Bbmaj7 - Gm9 - Dm/F - Asus4 - A,
// and the piece resolves on D major (with an added ninth): D - G - Asus4 - A
// under the cross-fade, and a last D chord that lands with the black rows and
// has died away, reverb and echoes included, before the timeline ends.
//
// Tempo. The sections start where the pictures change, so the beat is
// anchored to the timeline: between two anchors the tempo is constant, and
// wherever drums play it stays between 119.1 and 121.5 BPM, changing only
// where a section changes. The opening (before beat 0), the fall after the
// duet and the three-beat swell between the parade and the resolution carry
// no beat and take whatever tempo their pictures need.
//
// Schedule at 60 frames per second, as the headless clock counts it (frame n
// of the run is shown at floor(n * 1000 / 60) ms plus every sleep so far;
// set-up entries present nothing and take no time); seconds from the moment
// the music starts:
//
//   entry  shown at  picture                         music                          beat
//   0        0.017   fade in to the first picture    Dawn: drone, pad swell, bells     -
//   1        8.367   strobe; flashes at 8.744,       a tick on every strobe frame,     -
//                    10.050 and 10.584 (frames 2,    boom + bell chord + crash on
//                    6, 8; frames 1..8 sleep 360,    each flash: Bb, C, A
//                    340, ... 220 ms)
//   2       10.870   fade to the title               Title: theme on the bell          0
//   4       16.720   fade to fond_5                  Build: riser, roll, 16th arp     12
//   5       21.737   logo flies in                   Arrival: first beat, theme       22
//   6       29.754   fade to the panel               Turn: beat out, fall, fill       38
//   8       34.770   rising trails                   Groove: four-on-the-floor        48
//   9       44.787   trails with indicator cells     Groove, theme part two           68
//  10       49.804   the trails blur away            drums stop                       78
//  12       51.320   fade to fond_2                  Pickup: riser and roll           81
//  13       56.337   chrome duet                     Full beat: everything            91
//  14       71.354   the meshes recede               Fall: beat out, downsweep       121
//  16       73.870   fade to fond_3                  reversed cymbal                 126
//  17       75.554   star flight                     Break: pads, bell stars         129
//  19       90.570   fade to fond_4                  Riser and roll                  159
//  20       93.087   object parade, one object       Parade: the most energetic      164
//                    every 2.017 s                   part, a crash on every object
//  34      107.204   banner                          Dominant A, fill                192
//  36      110.220   overlays slide in               Stop: swell on A (free time)    198
//  37      111.554   cross-fade                      Resolution on D major, cadence  201
//  38      115.570   black rows close in             Close: the last chord           209
//  end     117.570   the music stops                 silent; the file runs to 122 s  213
#include "score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qor::soundtrack {

namespace {

// ---- Tempo map ---------------------------------------------------------------

struct Anchor {
    double beat, seconds;
};

// Section starts (first frame of the entry) and the beats between them.
constexpr Anchor ANCHORS[] = {
    {0, 10.870},    // title                      22 beats: 121.5 BPM
    {22, 21.737},   // logo                       26 beats: 119.7 BPM
    {48, 34.770},   // trails                     43 beats: 119.6 BPM
    {91, 56.337},   // chrome duet                30 beats: 119.9 BPM
    {121, 71.354},  // the meshes recede           8 beats: 114.3 BPM, no beat plays
    {129, 75.554},  // star flight                35 beats: 119.8 BPM
    {164, 93.087},  // object parade              34 beats: 119.1 BPM
    {198, 110.220}, // overlays slide in (swell)   3 beats, free time
    {201, 111.554}, // cross-fade                  8 beats: 119.5 BPM
    {209, 115.570}, // black rows                  4 beats: 120.0 BPM
    {213, 117.570}, // end of the timeline
};
constexpr int ANCHOR_COUNT = int(sizeof ANCHORS / sizeof ANCHORS[0]);

// Length of the file: past the timeline's end at 60 fps it is silent, and it lasts
// on where slower frame rates make the frame-counted entries take longer.
constexpr double END_SECONDS = 122.0;

// ---- Notes and chords ----------------------------------------------------------

// "C4" = 60; letter, optional # or b, octave.
int pitch_of(const std::string& name) {
    static constexpr int STEPS[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const int letter = STEPS[std::toupper(name[0]) - 'A'];
    size_t i = 1;
    int accidental = 0;
    if (name[i] == '#' || name[i] == 'b') accidental = name[i++] == '#' ? 1 : -1;
    return 12 * (std::atoi(name.c_str() + i) + 1) + letter + accidental;
}

std::vector<int> pitches_of(const char* names) {
    std::vector<int> out;
    std::string word;
    for (const char* p = names;; ++p) {
        if (*p == ' ' || *p == 0) {
            if (!word.empty()) out.push_back(pitch_of(word));
            word.clear();
            if (*p == 0) break;
        } else {
            word += *p;
        }
    }
    return out;
}

struct ChordShape {
    const char* name;
    const char* bass;  // root for the bass line
    const char* pad;   // pad voicing, moving by small steps from chord to chord
    const char* tones; // arpeggio tones, lowest first
};

constexpr ChordShape CHORDS[] = {
    {"Dm", "D2", "D3 A3 D4 F4", "D4 F4 A4 D5"},
    {"Dm9", "D2", "D3 F3 A3 E4", "D4 E4 F4 A4"},
    {"Dm/F", "F2", "F3 A3 D4 E4", "D4 E4 F4 A4"},
    {"Bb", "Bb1", "D3 Bb3 D4 F4", "D4 F4 Bb4 D5"},
    {"Bbmaj7", "Bb1", "Bb2 F3 A3 D4", "D4 F4 A4 Bb4"},
    {"F", "F2", "C3 A3 C4 F4", "C4 F4 A4 C5"},
    {"C", "C2", "E3 G3 C4 E4", "C4 E4 G4 C5"},
    {"Gm", "G2", "D3 G3 Bb3 D4", "D4 G4 Bb4 D5"},
    {"Gm9", "G2", "Bb2 D3 F3 A3", "F4 G4 A4 D5"},
    {"A", "A2", "C#3 A3 C#4 E4", "C#4 E4 A4 C#5"},
    {"Asus4", "A2", "D3 A3 D4 E4", "D4 E4 A4 D5"},
    {"D", "D2", "D3 F#3 A3 E4 F#4", "D4 F#4 A4 E5"},
    {"G", "G2", "D3 G3 B3 D4", "D4 G4 B4 D5"},
};

struct ChordAt {
    double beat;
    const char* name;
};

// The progression, by beat of the arrangement.
constexpr ChordAt PROGRESSION[] = {
    {0, "Dm"},       {4, "Bb"},      {8, "C"},                                   // title
    {12, "Gm"},      {14, "Bb"},     {18, "A"},                                  // build
    {22, "Dm"},      {26, "Bb"},     {30, "F"},      {34, "C"},                  // arrival
    {38, "Gm"},      {42, "A"},                                                  // turn
    {48, "Dm"},      {52, "Bb"},     {56, "F"},      {60, "C"},                  // groove
    {64, "Dm"},      {68, "Bb"},     {72, "Gm"},     {76, "A"},                  //
    {80, "Bb"},      {83, "Gm"},     {87, "A"},                                  // pickup
    {91, "Dm"},      {95, "Bb"},     {99, "F"},      {103, "C"},                 // full beat
    {107, "Dm"},     {111, "Bb"},    {115, "A"},                                 //
    {121, "Bb"},     {125, "Asus4"},                                             // fall
    {129, "Bbmaj7"}, {137, "Gm9"},   {145, "Dm/F"},  {153, "Asus4"}, {159, "A"}, // break
    {164, "Dm"},     {168, "Bb"},    {172, "F"},     {176, "C"},                 // parade
    {180, "Dm"},     {184, "Bb"},    {188, "Gm"},    {192, "A"},                 //
    {201, "D"},      {205, "G"},     {207, "Asus4"}, {208, "A"},     {209, "D"}, // resolution
};

struct Chord {
    int bass;
    std::vector<int> pad, tones;
};

Chord chord_named(const char* name) {
    for (const ChordShape& c : CHORDS)
        if (std::strcmp(c.name, name) == 0)
            return {pitch_of(c.bass), pitches_of(c.pad), pitches_of(c.tones)};
    std::abort(); // a chord missing from the table is a mistake in this file
}

Chord chord_at(double beat) {
    const char* name = PROGRESSION[0].name;
    for (const ChordAt& c : PROGRESSION)
        if (c.beat <= beat + 1e-9) name = c.name;
    return chord_named(name);
}

// Beat at which the chord sounding at `beat` gives way to the next one.
double next_change(double beat) {
    for (const ChordAt& c : PROGRESSION)
        if (c.beat > beat + 1e-9) return c.beat;
    return 1e9;
}

// ---- Themes and patterns ------------------------------------------------------
//
// Melodies: "pitch:beats" words, "r" a rest, "|" a bar line (ignored).
// Step patterns: one character per sixteenth note, '.' a rest, '-' holds the
// note before. Drums: a digit is a hit, 1 soft .. 9 full. Bass: 'r' root,
// 'o' root an octave up, '5' the fifth; capitals are accents. Arpeggios:
// digit d plays chord tone d % 4, an octave higher for d >= 4.

constexpr const char* THEME_A = "A4:1 D5:1 C5:1.5 A4:0.5 | Bb4:1.5 A4:0.5 F4:2 | "
                                "A4:1 C5:1 F5:1.5 E5:0.5 | E5:1 D5:1 C5:1 G4:1";
constexpr const char* THEME_B = "A4:1 D5:1 C5:1.5 A4:0.5 | Bb4:1 D5:1 F5:1.5 E5:0.5 | "
                                "D5:1 Bb4:1 G4:1 Bb4:1 | A4:3 C#5:1";
constexpr const char* THEME_B_SHORT = "A4:1 D5:1 C5:1.5 A4:0.5 | Bb4:1 D5:1 F5:1.5 E5:0.5 | "
                                      "A4:2 E5:1 C#5:1 | D5:0.5 E5:0.5 F5:0.5 G5:0.5 | F5:3";
constexpr const char* COUNTERLINE = "F5:4 | D5:4 | C5:4 | E5:4";
constexpr const char* BREAK_LINE = "D5:2 F5:2 A5:4 | G5:3 F5:1 E5:4 | D5:4 E5:2 | C#5:4";
constexpr const char* PARADE_TAIL =
    "A4:1 D5:1 C5:1.5 A4:0.5 | Bb4:1 D5:1 F5:1.5 E5:0.5 | "
    "D5:1 Bb4:1 G4:1 Bb4:1 | A4:2 C#5:1 E5:1 | G5:1 F5:0.5 E5:0.5 | "
    "E5:3";
constexpr const char* RESOLUTION = "F#5:2 E5:1 D5:1 | B4:2 D5:1 C#5:1";

constexpr const char* FOUR = "9...9...9...9...";
constexpr const char* HEART = "8.......8.......";
constexpr const char* BACKBEAT = "....9.......9...";
constexpr const char* BACKBEAT_GHOST = "....9.......9..4";
constexpr const char* HATS_GROOVE = "32.232.232.232.2";
constexpr const char* HATS_FULL = "43.343.343.343.3";
constexpr const char* HATS_PARADE = "53.453.453.453.4";
constexpr const char* OFFBEAT = "..6...6...6...6.";
constexpr const char* ROLL = "1122334455667789";
constexpr const char* FILL = "55667899";
constexpr const char* BASS_OFFBEAT = "..R-..r-..R-..r-";
constexpr const char* BASS_EIGHTHS = "R.r.R.r.R.r.R.r.";
constexpr const char* BASS_ROLL = ".Rrr.Rrr.Rrr.Rro";
constexpr const char* BASS_PARADE = ".Rro.Rrr.Rro.R5o";
constexpr const char* ARP_EIGHTHS = "0.1.2.3.2.1.2.3.";
constexpr const char* ARP_SIXTEENTHS = "0213421302134657";
constexpr const char* ARP_PARADE = "0214621403216457";
constexpr const char* STARS = "4.......6.....5.......7...4.....";

// ---- Tracks -------------------------------------------------------------------

enum Part {
    PAD,
    PAD_SLOW,
    DRONE,
    BASS,
    LEAD,
    PLUCK,
    BELL,
    TICK,
    KICK,
    BOOM,
    SNARE,
    CLAP,
    HAT,
    OPEN_HAT,
    CRASH,
    RISER,
    FALL,
    SWELL,
    PART_COUNT
};

Score empty_score() {
    Score s;
    // Mixer: gain (dB), pan (-1..1), reverb and delay sends, sidechain duck
    // depth, high-pass (Hz), chorus, and attack and release (s) for the pads.
    // clang-format off
    s.tracks = {
        {"pad",      Instrument::Pad,       {-11.0,  0.0,  0.35, 0.0,  0.55, 160.0,  true,  0.25, 0.8}, {}},
        {"pad slow", Instrument::Pad,       {-13.0,  0.0,  0.5,  0.0,  0.3,  120.0,  true,  2.5,  2.5}, {}},
        {"drone",    Instrument::Drone,     {-17.0,  0.0,  0.2,  0.0,  0.5,  30.0,   false, 3.0,  2.5}, {}},
        {"bass",     Instrument::Bass,      {-4.5,   0.0,  0.0,  0.0,  0.7,  38.0,   false, 0.0,  0.0}, {}},
        {"lead",     Instrument::Lead,      {-11.0,  0.05, 0.3,  0.28, 0.1,  220.0,  false, 0.0,  0.0}, {}},
        {"pluck",    Instrument::Pluck,     {-11.0, -0.3,  0.25, 0.35, 0.35, 250.0,  false, 0.0,  0.0}, {}},
        {"bell",     Instrument::Bell,      {-12.0,  0.3,  0.45, 0.22, 0.1,  300.0,  false, 0.0,  0.0}, {}},
        {"tick",     Instrument::Tick,      {-16.0,  0.2,  0.4,  0.3,  0.0,  400.0,  false, 0.0,  0.0}, {}},
        {"kick",     Instrument::Kick,      {-4.0,   0.0,  0.03, 0.0,  0.0,  0.0,    false, 0.0,  0.0}, {}},
        {"boom",     Instrument::Boom,      {-6.0,   0.0,  0.35, 0.0,  0.0,  0.0,    false, 0.0,  0.0}, {}},
        {"snare",    Instrument::Snare,     {-6.0,   0.05, 0.2,  0.0,  0.0,  120.0,  false, 0.0,  0.0}, {}},
        {"clap",     Instrument::Clap,      {0.0,   -0.05, 0.25, 0.0,  0.0,  200.0,  false, 0.0,  0.0}, {}},
        {"hat",      Instrument::ClosedHat, {-1.0,   0.3,  0.05, 0.0,  0.0,  5000.0, false, 0.0,  0.0}, {}},
        {"open hat", Instrument::OpenHat,   {-6.0,  -0.25, 0.1,  0.0,  0.0,  5000.0, false, 0.0,  0.0}, {}},
        {"crash",    Instrument::Crash,     {-15.0,  0.0,  0.2,  0.0,  0.0,  0.0,    false, 0.0,  0.0}, {}},
        {"riser",    Instrument::Riser,     {-16.0,  0.0,  0.3,  0.0,  0.0,  0.0,    false, 0.0,  0.0}, {}},
        {"fall",     Instrument::Fall,      {-16.0,  0.0,  0.3,  0.0,  0.0,  0.0,    false, 0.0,  0.0}, {}},
        {"swell",    Instrument::Swell,     {-16.0,  0.0,  0.3,  0.0,  0.0,  0.0,    false, 0.0,  0.0}, {}},
    };
    // clang-format on
    s.length_seconds = END_SECONDS;
    return s;
}

// ---- Writing helpers ----------------------------------------------------------

void add(Score& s, Part part, double seconds, double length, int pitch, double velocity,
         double tone) {
    s.tracks[part].notes.push_back({seconds, length, pitch, float(velocity), float(tone)});
}

// A note placed by beats.
void note(Score& s, Part part, double beat, double beats, int pitch, double velocity,
          double tone = 0.5) {
    const double start = beat_time(beat);
    add(s, part, start, beat_time(beat + beats) - start, pitch, velocity, tone);
}

void hit(Score& s, Part part, double beat, double velocity) {
    note(s, part, beat, 0.25, 60, velocity);
}

// A sweep lasting from one beat to another.
void sweep(Score& s, Part part, double from, double to, double velocity) {
    note(s, part, from, to - from, 60, velocity);
}

double ramp(double from, double to, double beat, double v0, double v1) {
    return v0 + (v1 - v0) * (beat - from) / (to - from);
}

// Walks a step pattern from `from` to `to`, calling emit(step char, beat,
// length in beats) for every note; the pattern restarts at `from`.
template <typename Emit> void walk(const char* pattern, double from, double to, Emit emit) {
    std::string steps;
    for (const char* p = pattern; *p; ++p)
        if (*p != ' ') steps += *p;
    const int count = int(steps.size());
    if (count == 0) return;
    const int total = int(std::lround((to - from) * 4.0));
    for (int i = 0; i < total; ++i) {
        const char c = steps[size_t(i % count)];
        if (c == '.' || c == '-') continue;
        int held = 1;
        while (i + held < total && steps[size_t((i + held) % count)] == '-') ++held;
        emit(c, i, from + i * 0.25, held * 0.25);
    }
}

void drums(Score& s, Part part, double from, double to, const char* pattern, double velocity) {
    walk(pattern, from, to,
         [&](char c, int, double beat, double) { hit(s, part, beat, velocity * (c - '0') / 9.0); });
}

// The whole kit: kick on every beat, clap on two and four, a snare layer,
// closed hats and open hats on the off-beats.
void kit(Score& s, double from, double to, const char* snare, const char* hats, double velocity) {
    drums(s, KICK, from, to, FOUR, 1.0);
    drums(s, CLAP, from, to, BACKBEAT, velocity);
    drums(s, SNARE, from, to, snare, 0.7 * velocity);
    drums(s, HAT, from, to, hats, velocity);
    drums(s, OPEN_HAT, from, to, OFFBEAT, 0.9 * velocity);
}

// Two beats of fill: kicks and a snare run.
void fill(Score& s, double from, double velocity) {
    drums(s, KICK, from, from + 2, "9...9.9.", 1.0);
    drums(s, SNARE, from, from + 2, FILL, velocity);
}

void bassline(Score& s, double from, double to, const char* pattern, double velocity, double tone0,
              double tone1) {
    walk(pattern, from, to, [&](char c, int, double beat, double beats) {
        const int root = chord_at(beat).bass;
        const char lower = char(std::tolower(c));
        const int pitch = lower == 'o' ? root + 12 : lower == '5' ? root + 7 : root;
        const double accent = std::isupper(c) ? 1.0 : 0.75;
        const double length = std::min(beats * 0.9, next_change(beat) - beat);
        note(s, BASS, beat, length, pitch, velocity * accent, ramp(from, to, beat, tone0, tone1));
    });
}

void arpeggio(Score& s, Part part, double from, double to, const char* pattern, int transpose,
              double velocity, double tone0, double tone1) {
    walk(pattern, from, to, [&](char c, int step, double beat, double beats) {
        const int d = c - '0';
        const std::vector<int>& tones = chord_at(beat).tones;
        const int pitch = tones[size_t(d % 4)] + (d >= 4 ? 12 : 0) + transpose;
        const double accent = step % 4 == 0 ? 1.0 : step % 2 == 0 ? 0.85 : 0.72;
        note(s, part, beat, beats * 0.8, pitch, velocity * accent,
             ramp(from, to, beat, tone0, tone1));
    });
}

// Pad chords following the progression between two beats.
void chords(Score& s, Part part, double from, double to, double velocity, double tone) {
    for (double beat = from; beat < to - 1e-9;) {
        const double end = std::min(next_change(beat), to);
        for (int pitch : chord_at(beat).pad) note(s, part, beat, end - beat, pitch, velocity, tone);
        beat = end;
    }
}

// A melody from text; returns the beat after its last note.
double melody(Score& s, Part part, double from, const char* text, double velocity, double tone,
              int transpose = 0) {
    double beat = from;
    std::string word;
    auto flush = [&] {
        if (word.empty() || word == "|") {
            word.clear();
            return;
        }
        const size_t colon = word.find(':');
        const double beats = std::atof(word.c_str() + colon + 1);
        const std::string name = word.substr(0, colon);
        if (name != "r")
            note(s, part, beat, beats * 0.95, pitch_of(name) + transpose, velocity, tone);
        beat += beats;
        word.clear();
    };
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == 0)
            flush();
        else
            word += *p;
        if (*p == 0) break;
    }
    return beat;
}

// ---- The arrangement ------------------------------------------------------------

// Before beat 0, in seconds: the first picture fades in, then the strobe.
void dawn(Score& s) {
    add(s, DRONE, 0.0, 11.2, pitch_of("D2"), 0.8, 0.3);
    add(s, DRONE, 2.0, 9.2, pitch_of("A2"), 0.4, 0.3);
    for (int p : chord_named("Dm9").pad) add(s, PAD_SLOW, 0.2, 8.55, p, 0.45, 0.2);
    for (int p : chord_named("Bbmaj7").pad) add(s, PAD_SLOW, 8.744, 2.2, p, 0.55, 0.3);
    static constexpr struct {
        double seconds;
        const char* pitch;
    } BELLS[] = {{1.5, "D5"}, {2.5, "A4"}, {3.3, "E5"}, {4.25, "F5"},
                 {5.8, "E5"}, {6.6, "D5"}, {7.6, "A4"}};
    for (const auto& b : BELLS) add(s, BELL, b.seconds, 1.0, pitch_of(b.pitch), 0.4, 0.3);

    // The strobe: entry 1's frames 1..8 each sleep 360, 340, ... 220 ms, so
    // at 60 fps its frames appear at these times; 2, 6 and 8 flash.
    static constexpr double FRAMES[8] = {8.367, 8.744, 9.101, 9.437, 9.754, 10.050, 10.327, 10.584};
    static constexpr const char* FLASH_CHORDS[3] = {"Bb4 D5 F5", "C5 E5 G5", "A4 C#5 E5"};
    int flash = 0;
    for (int f = 0; f < 8; ++f) {
        if (f == 1 || f == 5 || f == 7) {
            const double velocity = 0.75 + 0.1 * flash;
            add(s, BOOM, FRAMES[f], 0.1, 60, velocity, 0.5);
            add(s, CRASH, FRAMES[f], 0.1, 60, 0.35 + 0.15 * flash, 0.5);
            for (int p : pitches_of(FLASH_CHORDS[flash])) add(s, BELL, FRAMES[f], 1.2, p, 0.7, 0.6);
            ++flash;
        } else {
            add(s, TICK, FRAMES[f], 0.05, pitch_of("A6"), 0.5, 0.5);
        }
    }
}

void title_and_build(Score& s) {
    chords(s, PAD, 0, 12, 0.45, 0.3);
    add(s, DRONE, beat_time(0), beat_time(12) - beat_time(0), pitch_of("D2"), 0.6, 0.3);
    melody(s, BELL, 0, "A4:1 D5:1 C5:1.5 A4:0.5 | Bb4:1.5 A4:0.5 F4:2 | A4:1 C5:1 F5:1.5 E5:0.5",
           0.55, 0.4);
    arpeggio(s, PLUCK, 4, 12, ARP_EIGHTHS, 0, 0.45, 0.1, 0.35);

    // Build: 10 beats into the logo.
    chords(s, PAD, 12, 22, 0.5, 0.4);
    arpeggio(s, PLUCK, 12, 22, ARP_SIXTEENTHS, 0, 0.55, 0.35, 0.9);
    bassline(s, 14, 22, BASS_EIGHTHS, 0.6, 0.2, 0.6);
    sweep(s, RISER, 14, 22, 0.7);
    drums(s, KICK, 18, 22, FOUR, 0.7);
    drums(s, SNARE, 18, 22, ROLL, 0.6);
}

void arrival_and_turn(Score& s) {
    hit(s, CRASH, 22, 0.9);
    hit(s, BOOM, 22, 0.6);
    drums(s, KICK, 22, 38, FOUR, 0.85);
    drums(s, OPEN_HAT, 22, 38, OFFBEAT, 0.5);
    bassline(s, 22, 38, BASS_OFFBEAT, 0.8, 0.45, 0.6);
    arpeggio(s, PLUCK, 22, 38, ARP_SIXTEENTHS, 0, 0.6, 0.65, 0.7);
    chords(s, PAD, 22, 38, 0.55, 0.5);
    melody(s, BELL, 22, THEME_A, 0.75, 0.6);

    // Turn: the beat breathes out over Gm, comes back on A with a fill.
    chords(s, PAD, 38, 48, 0.5, 0.4);
    note(s, BASS, 38, 3.8, chord_at(38).bass, 0.7, 0.3);
    arpeggio(s, PLUCK, 38, 42, ARP_SIXTEENTHS, 0, 0.5, 0.7, 0.3);
    arpeggio(s, PLUCK, 42, 48, ARP_SIXTEENTHS, 0, 0.55, 0.3, 0.8);
    sweep(s, FALL, 38, 41, 0.6);
    drums(s, KICK, 42, 46, FOUR, 0.8);
    drums(s, HAT, 42, 46, HATS_GROOVE, 0.8);
    bassline(s, 42, 46, BASS_EIGHTHS, 0.7, 0.3, 0.6);
    sweep(s, RISER, 42, 48, 0.6);
    drums(s, SNARE, 46, 48, FILL, 0.7);
}

void groove_and_pickup(Score& s) {
    hit(s, CRASH, 48, 0.8);
    drums(s, KICK, 48, 78, FOUR, 0.9);
    drums(s, CLAP, 48, 78, BACKBEAT, 0.8);
    drums(s, HAT, 48, 78, HATS_GROOVE, 0.9);
    drums(s, OPEN_HAT, 48, 78, OFFBEAT, 0.7);
    bassline(s, 48, 78, BASS_ROLL, 0.8, 0.45, 0.65);
    arpeggio(s, PLUCK, 48, 80, ARP_SIXTEENTHS, 0, 0.55, 0.5, 0.7);
    chords(s, PAD, 48, 80, 0.5, 0.45);
    melody(s, LEAD, 48, COUNTERLINE, 0.55, 0.35);
    hit(s, CRASH, 64, 0.6);
    melody(s, LEAD, 64, THEME_B, 0.75, 0.5);
    sweep(s, FALL, 78, 82, 0.5);

    // Pickup: a 3/4 bar of reverb, then two bars of build into the duet.
    chords(s, PAD, 80, 91, 0.5, 0.4);
    arpeggio(s, PLUCK, 83, 91, ARP_SIXTEENTHS, 0, 0.55, 0.3, 1.0);
    bassline(s, 83, 91, BASS_EIGHTHS, 0.75, 0.3, 0.8);
    drums(s, KICK, 83, 89, FOUR, 0.75);
    drums(s, KICK, 89, 91, "9.8.9.8.", 0.8);
    drums(s, HAT, 87, 91, HATS_GROOVE, 0.8);
    drums(s, SNARE, 87, 91, ROLL, 0.75);
    sweep(s, RISER, 83, 91, 0.75);
}

void full_beat_and_fall(Score& s) {
    hit(s, CRASH, 91, 1.0);
    hit(s, BOOM, 91, 0.5);
    kit(s, 91, 119, BACKBEAT, HATS_FULL, 0.9);
    bassline(s, 91, 119, BASS_ROLL, 0.9, 0.7, 0.8);
    arpeggio(s, PLUCK, 91, 121, ARP_SIXTEENTHS, 0, 0.6, 0.8, 0.8);
    chords(s, PAD, 91, 121, 0.55, 0.55);
    melody(s, LEAD, 91, THEME_A, 0.85, 0.7);
    melody(s, BELL, 91, THEME_A, 0.3, 0.5, 12);
    hit(s, CRASH, 107, 0.8);
    melody(s, LEAD, 107, THEME_B_SHORT, 0.85, 0.7);
    fill(s, 119, 0.8);

    // Fall: one last hit, then the beat is gone as the meshes recede.
    hit(s, CRASH, 121, 0.9);
    hit(s, KICK, 121, 1.0);
    hit(s, BOOM, 121, 0.6);
    sweep(s, FALL, 121, 126, 0.7);
    chords(s, PAD_SLOW, 121, 129, 0.5, 0.35);
    note(s, BASS, 121, 3.9, chord_at(121).bass, 0.7, 0.25);
    note(s, BASS, 125, 3.9, chord_at(125).bass, 0.6, 0.2);
    sweep(s, SWELL, 125.5, 129, 0.6);
}

void star_flight(Score& s) {
    hit(s, BOOM, 129, 0.7);
    hit(s, CRASH, 129, 0.5);
    chords(s, PAD_SLOW, 129, 164, 0.6, 0.4);
    for (double beat = 129; beat < 164;) {
        const double end = std::min(next_change(beat), 164.0);
        note(s, DRONE, beat, end - beat, chord_at(beat).bass, 0.7, 0.3);
        beat = end;
    }
    arpeggio(s, BELL, 129, 159, STARS, 12, 0.4, 0.4, 0.6);
    melody(s, LEAD, 137, BREAK_LINE, 0.55, 0.3);
    drums(s, KICK, 153, 159, HEART, 0.55);
    drums(s, KICK, 159, 163, FOUR, 0.7);
    arpeggio(s, PLUCK, 155, 164, ARP_SIXTEENTHS, 0, 0.5, 0.2, 0.9);
    bassline(s, 159, 164, BASS_EIGHTHS, 0.75, 0.3, 0.7);
    sweep(s, RISER, 157, 164, 0.8);
    drums(s, SNARE, 160, 164, ROLL, 0.8);
    drums(s, HAT, 161, 164, HATS_FULL, 0.8);
}

void parade(Score& s) {
    for (int object = 0; object < 8; ++object) hit(s, CRASH, 164 + 4 * object, object ? 0.7 : 1.0);
    hit(s, BOOM, 164, 0.6);
    kit(s, 164, 196, BACKBEAT_GHOST, HATS_PARADE, 1.0);
    bassline(s, 164, 196, BASS_PARADE, 1.0, 0.8, 0.95);
    arpeggio(s, PLUCK, 164, 198, ARP_PARADE, 0, 0.65, 0.9, 1.0);
    chords(s, PAD, 164, 198, 0.6, 0.65);
    melody(s, LEAD, 164, THEME_A, 0.9, 0.85);
    melody(s, BELL, 164, THEME_A, 0.45, 0.6, 12);
    melody(s, LEAD, 180, PARADE_TAIL, 0.9, 0.85);
    melody(s, BELL, 180, PARADE_TAIL, 0.4, 0.6, 12);
    fill(s, 196, 0.9);
    bassline(s, 196, 198, BASS_EIGHTHS, 0.9, 0.9, 0.9);
}

void finale(Score& s) {
    // Stop: the overlays slide in over a held dominant and a swell.
    for (int p : chord_at(198).pad) note(s, PAD_SLOW, 198, 3, p, 0.6, 0.5);
    note(s, BASS, 198, 2.9, chord_at(198).bass, 0.7, 0.3);
    sweep(s, SWELL, 198, 201, 0.8);
    sweep(s, RISER, 198, 201, 0.5);

    // Resolution with the cross-fade, and the cadence back to D.
    hit(s, CRASH, 201, 0.9);
    hit(s, BOOM, 201, 0.8);
    chords(s, PAD_SLOW, 201, 209, 0.65, 0.45);
    note(s, DRONE, 201, 8, chord_at(201).bass, 0.6, 0.3);
    for (double beat = 201; beat < 209;) {
        const double end = next_change(beat);
        note(s, BASS, beat, end - beat - 0.1, chord_at(beat).bass, 0.7, 0.3);
        beat = end;
    }
    melody(s, LEAD, 201, RESOLUTION, 0.7, 0.45);
    melody(s, BELL, 201, RESOLUTION, 0.35, 0.5, 12);
    arpeggio(s, PLUCK, 201, 209, ARP_EIGHTHS, 0, 0.45, 0.45, 0.25);
    drums(s, KICK, 201, 207, HEART, 0.55);
    drums(s, SNARE, 207, 209, "....4455", 0.6);

    // The last chord, on the first black rows: struck, held for under a
    // second and released quickly, so that its tail, reverb and echoes
    // included, has gone before the music stops 2 s later.
    hit(s, BOOM, 209, 0.8);
    const Chord last = chord_at(209);
    for (int p : last.pad) note(s, PAD, 209, 1.75, p, 0.6, 0.45);
    note(s, BASS, 209, 1.75, last.bass, 0.7, 0.3);
    note(s, LEAD, 209, 1.5, pitch_of("D5"), 0.6, 0.45);
    for (int p : pitches_of("D5 A5 D6 F#6")) note(s, BELL, 209, 1.5, p, 0.45, 0.5);
}

} // namespace

double beat_time(double beat) {
    int i = 0;
    while (i + 2 < ANCHOR_COUNT && beat > ANCHORS[i + 1].beat) ++i;
    const Anchor& a = ANCHORS[i];
    const Anchor& b = ANCHORS[i + 1];
    return a.seconds + (beat - a.beat) * (b.seconds - a.seconds) / (b.beat - a.beat);
}

Score compose() {
    Score s = empty_score();
    dawn(s);
    title_and_build(s);
    arrival_and_turn(s);
    groove_and_pickup(s);
    full_beat_and_fall(s);
    star_flight(s);
    parade(s);
    finale(s);
    s.delay_seconds = beat_time(48.75) - beat_time(48); // a dotted eighth at the groove's tempo
    for (Part p : {KICK, BOOM})
        for (const NoteEvent& n : s.tracks[p].notes) s.duck_triggers.push_back(n.start);
    return s;
}

} // namespace qor::soundtrack
