// The flash meter's steps (see flash_meter.h): per frame, the summed-area
// tables of the two values, then each window's means through its trackers.
#include "flash_meter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qor::flashes {

namespace {

// Turns each picture into two summed-area tables, one of linear luminance and one of the red
// value, and reads each window's mean from them with four lookups. Each mean goes to that window's
// tracker, which counts swings past a threshold over the last fps frames; the highest count is
// kept per rule. flash_meter_start has to run first: it builds the windows, trackers and tables
// that flash_meter_add indexes, with entry i of windows, luminance and red belonging together.
constexpr double GENERAL_CHANGE = 0.1; // of relative luminance (0..1)
constexpr double GENERAL_DARKER = 0.8; // the darker state lies below this
constexpr double RED_CHANGE = 20.0;    // of the red value (0..320), exceeded
constexpr double SATURATED_RED = 0.8;  // R / (R + G + B) at least this
constexpr double RED_SCALE = 320.0;
constexpr int32_t GRID = 32; // window positions step by 1/GRID of the picture

// sRGB channel level (0..255) to linear light (0..1).
double linear(int32_t level) {
    const double c = level / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Tables {
    double channel[256];
    Tables() {
        for (int32_t i = 0; i < 256; ++i) channel[i] = linear(i);
    }
};

const Tables tables;

// Follows one value; true when it completes a transition this frame.
template <bool GENERAL>
void track(Tracker* t, double v, bool first, int32_t fps, RuleResult* worst, int64_t frame,
           const Window& window) {
    // After the shift, bit fps marks a transition that has just left the second. At 60 fps bit 60
    // is taken off the count and bits 0 to 59 stay.
    uint64_t h = t->history << 1;
    if (h >> fps & 1) t->in_second--;
    h &= (uint64_t(1) << fps) - 1;
    bool event = false;
    // The first mean sets both extremes; against their default of 0 a bright opening picture would
    // count as a rise.
    if (first) {
        t->low = t->high = v;
    } else {
        if (t->direction >= 0) t->high = std::max(t->high, v);
        if (t->direction <= 0) t->low = std::min(t->low, v);
        const bool fall = GENERAL ? t->high - v >= GENERAL_CHANGE && v < GENERAL_DARKER
                                  : t->high - v > RED_CHANGE;
        const bool rise = GENERAL ? v - t->low >= GENERAL_CHANGE && t->low < GENERAL_DARKER
                                  : v - t->low > RED_CHANGE;
        // Directions must alternate, so a continued fall only deepens low. Means 0.2, 0.5, 0.45,
        // 0.3 give a rise at 0.5, nothing at 0.45 and a fall at 0.3: two transitions.
        if (t->direction >= 0 && fall) {
            t->direction = -1;
            // Restarts the trough here, as low may still hold a deeper value from before the peak,
            // from which the next rise would be measured too early.
            t->low = v;
            event = true;
        } else if (t->direction <= 0 && rise) {
            t->direction = 1;
            t->high = v;
            event = true;
        }
    }
    if (event) {
        h |= 1;
        t->in_second++;
    }
    t->history = h;
    // Strictly greater, so a tie keeps the earliest frame and window.
    if (t->in_second > worst->transitions) *worst = {t->in_second, frame, window};
}

double window_sum(const std::vector<double>& s, int32_t stride, const Window& w) {
    const auto at = [&](int32_t x, int32_t y) { return s[size_t(y) * size_t(stride) + size_t(x)]; };
    return at(w.x + w.w, w.y + w.h) - at(w.x, w.y + w.h) - at(w.x + w.w, w.y) + at(w.x, w.y);
}

// Positions from 0 to `room`, every `step`, and `room` itself.
std::vector<int32_t> positions(int32_t room, int32_t step) {
    // Room 5 with step 2 gives 0, 2, 4, 5, and room 0 gives just 0. A step below 1 would never
    // end.
    std::vector<int32_t> p;
    for (int32_t at = 0; at < room; at += step) p.push_back(at);
    p.push_back(room);
    return p;
}

} // namespace

void flash_meter_start(FlashMeter* m, int32_t width, int32_t height, int32_t fps) {
    // From 4 pixels up a quarter side is at least 1, so no window area is zero; up to 63 fps the
    // 64-bit history can be shifted by fps.
    if (width < 4 || height < 4 || fps < 1 || fps > 63)
        throw std::invalid_argument("the flash meter takes pictures of 4x4 or more at 1 to 63 fps");
    *m = FlashMeter{};
    m->width = width;
    m->height = height;
    m->fps = fps;
    const int32_t shapes[3][2] = {
        {width / 2, height / 2}, {width, height / 4}, {width / 4, height}};
    for (const auto& shape : shapes)
        for (int32_t y : positions(height - shape[1], std::max(1, height / GRID)))
            for (int32_t x : positions(width - shape[0], std::max(1, width / GRID)))
                m->windows.push_back({x, y, shape[0], shape[1]});
    m->luminance.assign(m->windows.size(), Tracker{});
    m->red.assign(m->windows.size(), Tracker{});
    // The extra row and column stay 0, so windows at the top or left edge need no special case.
    m->luminance_sums.assign(size_t(width + 1) * size_t(height + 1), 0.0);
    m->red_sums.assign(m->luminance_sums.size(), 0.0);
}

void flash_meter_add(FlashMeter* m, const uint32_t* picture) {
    const int32_t stride = m->width + 1;
    for (int32_t y = 0; y < m->height; ++y) {
        double row_luminance = 0, row_red = 0;
        for (int32_t x = 0; x < m->width; ++x) {
            const uint32_t word = picture[size_t(y) * size_t(m->width) + size_t(x)];
            const double r = tables.channel[word >> 16 & 0xFF],
                         g = tables.channel[word >> 8 & 0xFF], b = tables.channel[word & 0xFF];
            row_luminance += 0.2126 * r + 0.7152 * g + 0.0722 * b;
            const double sum = r + g + b;
            // Linear channels 0.5, 0.1, 0 pass, as 0.5 >= 0.48, and add 0.4 * 320 = 128.
            if (sum > 0 && r >= SATURATED_RED * sum)
                row_red += std::max(0.0, (r - g - b) * RED_SCALE);
            const size_t below = size_t(y + 1) * size_t(stride) + size_t(x + 1);
            m->luminance_sums[below] = m->luminance_sums[below - size_t(stride)] + row_luminance;
            m->red_sums[below] = m->red_sums[below - size_t(stride)] + row_red;
        }
    }
    const bool first = m->frames == 0;
    for (size_t i = 0; i < m->windows.size(); ++i) {
        const Window& w = m->windows[i];
        const double area = double(w.w) * double(w.h);
        track<true>(&m->luminance[i], window_sum(m->luminance_sums, stride, w) / area, first,
                    m->fps, &m->general_result, m->frames, w);
        track<false>(&m->red[i], window_sum(m->red_sums, stride, w) / area, first, m->fps,
                     &m->red_result, m->frames, w);
    }
    ++m->frames;
}

} // namespace qor::flashes
