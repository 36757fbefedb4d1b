/*
 * Computes the rectangles and the scaling method that put a source picture on an output, in
 * integers throughout. plan_presentation settles the method first, since the box depends on it,
 * then derives the picture from the box, and last may replace Sharp by a simpler method once the
 * sizes are known. The window functions share its rounding, but work from a whole-number scale
 * instead of a given output.
 */
#include "platform/common/picture_layout.h"

#include <algorithm>

namespace qor {

namespace {

// a * b / c rounded to the nearest integer, for non-negative sizes.
int32_t scale_round(int32_t a, int32_t b, int32_t c) {
    // Adding half the divisor before dividing rounds halves up: 1366 * 3 / 4 = 1024.5 gives 1025.
    // The 64-bit products avoid overflow; c must not be zero.
    return int32_t((int64_t(a) * b * 2 + c) / (int64_t(c) * 2));
}

Rect centred(Size output, Size inner) {
    return {(output.w - inner.w) / 2, (output.h - inner.h) / 2, inner.w, inner.h};
}

// The largest rectangle of shape sw:sh inside the output, centred.
Rect fit_shape(Size output, int32_t sw, int32_t sh) {
    // Compares the two shapes by cross-multiplying, without fractions. For 4:3 in 1920x1080, 5760
    // <= 4320 fails, so the height limits: 1440x1080 at x = 240.
    if (int64_t(output.w) * sh <= int64_t(output.h) * sw)
        return centred(output, {output.w, scale_round(output.w, sh, sw)});
    return centred(output, {scale_round(output.h, sw, sh), output.h});
}

ScaleMethod resolve(ScaleFilter filter, Aspect aspect) {
    switch (filter) {
    case ScaleFilter::Nearest:
        return ScaleMethod::Nearest;
    case ScaleFilter::Linear:
        return ScaleMethod::Linear;
    case ScaleFilter::Sharp:
        return ScaleMethod::Sharp;
    case ScaleFilter::Auto:
        break;
    }
    // Square pixels scale by whole numbers; 4:3 pixels are 1.2 times taller
    // than wide, which no whole-number scale of a 320x200 picture gives on
    // most screens.
    return aspect == Aspect::Square16x10 ? ScaleMethod::Nearest : ScaleMethod::Sharp;
}

} // namespace

Size sharp_intermediate(Size source, Size picture, int32_t max_texture) {
    const auto factor = [&](int32_t src, int32_t dst) {
        // Rounds the scale up, so 320 to 1440 gives 5 and 200 to 1080 gives 6: 1600x1200. A
        // texture limit of 1024 lowers these to 3 and 5; the inner max keeps the factor at 1 when
        // the source alone exceeds the limit.
        int32_t k = std::max(1, (dst + src - 1) / src);
        if (max_texture > 0) k = std::min(k, std::max(1, max_texture / src));
        return k;
    };
    return {source.w * factor(source.w, picture.w), source.h * factor(source.h, picture.h)};
}

PresentPlan plan_presentation(Size output, Size canvas, Size dst, Size source, Aspect aspect,
                              ScaleFilter filter, int32_t max_texture) {
    PresentPlan plan;
    plan.method = resolve(filter, aspect);
    // 1920x1080 over 320x200 gives min(6, 5) = 5, a box of 1600x1000. An output smaller than the
    // canvas gives 0 and falls through to fit_shape.
    const int32_t whole = std::min(output.w / canvas.w, output.h / canvas.h);
    if (aspect == Aspect::Square16x10 && plan.method == ScaleMethod::Nearest && whole >= 1)
        plan.box = centred(output, {canvas.w * whole, canvas.h * whole});
    else if (aspect == Aspect::Square16x10)
        plan.box = fit_shape(output, canvas.w, canvas.h);
    else
        plan.box = fit_shape(output, 4, 3);

    // The picture shares the box's top-left corner and scales by dst over canvas, so a dst larger
    // than the canvas overhangs to the right and below.
    plan.picture = {plan.box.x, plan.box.y, scale_round(plan.box.w, dst.w, canvas.w),
                    scale_round(plan.box.h, dst.h, canvas.h)};
    if (plan.method == ScaleMethod::Sharp) {
        plan.intermediate =
            sharp_intermediate(source, {plan.picture.w, plan.picture.h}, max_texture);
        // A whole multiple needs no smoothing step; no enlargement, no nearest step.
        if (plan.intermediate == Size{plan.picture.w, plan.picture.h})
            plan.method = ScaleMethod::Nearest;
        else if (plan.intermediate == source)
            plan.method = ScaleMethod::Linear;
        if (plan.method != ScaleMethod::Sharp) plan.intermediate = {};
    }
    return plan;
}

Size window_size(Size canvas, int32_t n, Aspect aspect) {
    // At n = 3, a 320x200 canvas gives 960x720 for Crt4x3 and 960x600 otherwise.
    const int32_t w = canvas.w * n;
    return {w, aspect == Aspect::Crt4x3 ? scale_round(w, 3, 4) : canvas.h * n};
}

int32_t largest_window_scale(Size desktop, Size canvas, Aspect aspect) {
    // Scale 1 is returned even if it does not fit. The canvas must have a positive size, because
    // the window's growth is what ends the loop.
    int32_t n = 1;
    for (;;) {
        const Size next = window_size(canvas, n + 1, aspect);
        if (next.w > desktop.w || next.h > desktop.h) return n;
        ++n;
    }
}

} // namespace qor
