// Where and how the demo's picture lands on the screen: the box it fills,
// the filter that keeps its pixels crisp, and the window sizes that fit a
// desktop. Pure arithmetic on sizes in output pixels (drawable pixels, so
// HiDPI screens get their full resolution), shared by every platform that
// shows the picture on a screen.
#pragma once

#include "platform/common/player_settings.h"

#include <cstdint>

namespace qor {

struct Size {
    int32_t w, h;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int32_t x, y, w, h;
    bool operator==(const Rect&) const = default;
};

enum class ScaleMethod {
    Nearest, // one nearest-neighbour step straight to the picture rectangle
    Linear,  // one linear step straight to the picture rectangle
    Sharp,   // nearest-neighbour to `intermediate`, then one linear step
};

struct PresentPlan {
    Rect box;            // the screen's picture area; outside it stays black
    Rect picture;        // where the presented source lands (it may overhang the box)
    ScaleMethod method;  // how the source gets there
    Size intermediate{}; // Sharp only: a whole multiple of the source size
};

// `output`: the drawable in pixels. `canvas`: the resolution the demo asked
// for (the display mode, 320x200), shown as the box: 4:3 for Crt4x3 whatever
// the canvas, the canvas' own shape for Square16x10. `dst`: the rectangle of
// the canvas, from its top-left corner, that `source` is stretched to.
// `max_texture`: the renderer's largest texture side, 0 for no limit.
PresentPlan plan_presentation(Size output, Size canvas, Size dst, Size source, Aspect aspect,
                              ScaleFilter filter, int32_t max_texture);

// The nearest-neighbour stage of sharp scaling: the source times the next
// whole number at or above the picture's scale on each axis, within
// max_texture (0: no limit), at least the source itself.
Size sharp_intermediate(Size source, Size picture, int32_t max_texture);

// Window of a canvas at whole-number scale n, in desktop units (points):
// canvas x n, made 4:3 for Crt4x3 by stretching the height.
Size window_size(Size canvas, int32_t n, Aspect aspect);

// The largest whole-number scale (at least 1) whose window fits in `desktop`.
int32_t largest_window_scale(Size desktop, Size canvas, Aspect aspect);

} // namespace qor
