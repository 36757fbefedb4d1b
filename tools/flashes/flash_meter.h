// The flash meter: photosensitive flashes in a sequence of pictures by the
// general and the red flash rules (WCAG 2.3.1, "three flashes or below
// threshold"), measured from the pixels.
//
// Pictures are 0x00RRGGBB words (sRGB), fed one per frame at a fixed rate.
// A flash is a pair of opposing changes of a quarter of the picture: of any
// window of a quarter of its area, half its width by half its height, its
// full width by a quarter of its height or a quarter of its width by its
// full height, at every position on a grid of 1/32 of the picture. Each
// window follows two values through time: its mean relative luminance
// L = 0.2126 R + 0.7152 G + 0.0722 B of the linear channels (0..1) for the
// general rule, and for the red rule its mean red value, max(0, (R - G - B)
// * 320) at pixels of saturated red (R / (R + G + B) >= 0.8) and 0 at any
// other. A transition is a change in one direction since the last extreme,
// counted at the frame it reaches the threshold: 0.1 of L with the darker
// state below 0.8 (general), more than 20 of the red value (red). Means
// rather than single pixels: a texture sliding over an object changes each
// pixel but not the light of the area, and does not flash.
//
// A second is `fps` frames. More than 6 transitions (3 flashes) of a window
// in any second fails.
#pragma once

#include <cstdint>
#include <vector>

namespace qor::flashes {

struct Window {
    int32_t x, y, w, h; // in pixels
};

// One value of a window through time.
struct Tracker {
    double low = 0, high = 0; // trough and peak since the last transition
    int8_t direction = 0;     // last transition: +1 rise, -1 fall, 0 none yet
    uint64_t history = 0;     // bit k: a transition k frames ago
    int32_t in_second = 0;    // transitions in the last `fps` frames
};

// The worst second seen by one rule.
struct RuleResult {
    int32_t transitions = 0; // most transitions of one window in one second
    int64_t end_frame = -1;  // the frame that second ends with; -1: none
    Window window{0, 0, 0, 0};
};

struct FlashMeter {
    int32_t width = 0, height = 0, fps = 60;
    int64_t frames = 0; // frames measured so far
    std::vector<Window> windows;
    std::vector<Tracker> luminance, red; // per window
    RuleResult general_result, red_result;
    std::vector<double> luminance_sums, red_sums; // summed-area tables, (w + 1) x (h + 1)
};

constexpr int32_t MOST_TRANSITIONS_ALLOWED = 6; // three flashes a second

void flash_meter_start(FlashMeter* meter, int32_t width, int32_t height, int32_t fps);
void flash_meter_add(FlashMeter* meter, const uint32_t* picture);

// Whether a result keeps to the limit.
inline bool within_limit(const RuleResult& r) {
    return r.transitions <= MOST_TRANSITIONS_ALLOWED;
}

} // namespace qor::flashes
