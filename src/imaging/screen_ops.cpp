// Whole-buffer and rectangle operations on ScreenBuffers.
//
// Rectangles are clipped to the words that lie inside both buffers before
// anything is touched, so a rectangle far larger than the screen costs no
// more than the words it covers. The inner loops are the row kernels of
// rows.h.
#include "core/types.h"
#include "imaging/imaging.h"
#include "imaging/rows.h"
#include "imaging/words.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qor {

namespace {

constexpr int64_t WORDS = SCREEN_WORDS;

bool in_buffer(int64_t index) {
    return index >= 0 && index < WORDS;
}

int64_t floor_div(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// A w x h rectangle in linear row addressing: word i of row r is word
// d0 + 320 r + i of dst and s0 + 320 r + i of src, for 0 <= i < w, 0 <= r < h.
struct Rect {
    int64_t d0, s0, w, h;
};

Rect make_rect(int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy) {
    return {int64_t(dy) * screen_width + dx, int64_t(sy) * screen_width + sx, w, h};
}

// Calls run(d, s, n) for every row of the rectangle, top to bottom, with the
// run of n words of that row that lies inside both buffers (d and s word
// indices of its first word); rows with no such word are never visited.
template <class Run> void for_each_run(const Rect& r, Run run) {
    const int64_t low = std::min(r.d0, r.s0), high = std::max(r.d0, r.s0);
    if (r.w < 1 || r.h < 1 || high - low >= WORDS) return;
    // Row `row` has a word inside both when low + 320 row + w > 0 and
    // high + 320 row < 64000.
    const int64_t first = std::max<int64_t>(0, floor_div(-low - r.w, screen_width) + 1);
    const int64_t last = std::min<int64_t>(r.h - 1, floor_div(WORDS - 1 - high, screen_width));
    for (int64_t row = first; row <= last; ++row) {
        const int64_t base = row * screen_width;
        const int64_t lo = std::max<int64_t>(0, -(low + base));
        const int64_t hi = std::min<int64_t>(r.w, WORDS - (high + base));
        run(r.d0 + base + lo, r.s0 + base + lo, int32_t(hi - lo));
    }
}

// True when every word of the rectangle lies inside both buffers.
bool inside(const Rect& r) {
    const int64_t last = (r.h - 1) * screen_width + (r.w - 1);
    return r.w >= 1 && r.h >= 1 && in_buffer(r.d0) && in_buffer(r.s0) && in_buffer(r.d0 + last) &&
           in_buffer(r.s0 + last);
}

// Rows wider than the screen overlap: word k of dst then takes the same
// source word k - d0 + s0 from every row that covers it. The destination
// words that some row covers and whose source word exists form one run
// [*begin, *end).
void covered_run(const Rect& r, int64_t* begin, int64_t* end) {
    *begin = std::max({r.d0, int64_t(0), r.d0 - r.s0});
    *end = std::min({r.d0 + (r.h - 1) * screen_width + r.w, WORDS, WORDS + r.d0 - r.s0});
}

// The row kernels may read a whole vector before writing it. Within one
// buffer that differs from the word-by-word order only where a row writes a
// word it reads later in the same row: destination 1..w-1 words after source.
bool vectors_safe(const uint32_t* dst, const uint32_t* src, const Rect& r) {
    const int64_t ahead = r.d0 - r.s0;
    return dst != src || ahead <= 0 || ahead >= r.w;
}

// In place, rows at least as wide as the screen repeat the same pass:
// every row between the first that reaches the last word it can write and
// the last that starts at or before the first one covers the whole run
// [lo, hi) of words whose source (a words before) lies in the buffer, and
// goes over it word by word ascending. Those n passes are done by
// `passes(rows)` at once; the rows before and after them one by one.
struct FullRows {
    int64_t a, lo, hi, n; // source a words before the destination; n passes over [lo, hi)
};
template <class Run, class Passes> void wide_rows_in_place(const Rect& r, Run run, Passes passes) {
    const int64_t a = r.d0 - r.s0;
    const int64_t lo = std::max<int64_t>(0, a), hi = std::min<int64_t>(WORDS, WORDS + a);
    const int64_t first = std::max<int64_t>(0, -floor_div(r.d0 + r.w - hi, screen_width));
    const int64_t last = std::min<int64_t>(r.h - 1, floor_div(lo - r.d0, screen_width));
    if (lo >= hi || first > last) {
        for_each_run(r, run);
        return;
    }
    for_each_run(Rect{r.d0, r.s0, r.w, first}, run);
    passes(FullRows{a, lo, hi, last - first + 1});
    const int64_t skip = (last + 1) * screen_width;
    for_each_run(Rect{r.d0 + skip, r.s0 + skip, r.w, r.h - last - 1}, run);
}

// A copy's n passes: shifted forward (source before destination), the
// first pass already leaves each word the copy of one of the a unwritten
// words before the run, and the next passes change nothing; shifted back by
// b, each pass moves the run down by b, so after n passes word k holds the
// word n * b above it, or the first word of the unwritten tail of b words
// it met on the way.
void copy_passes(uint32_t* buf, const FullRows& f) {
    if (f.a > 0) {
        for (int64_t k = f.lo; k < f.hi; ++k) buf[k] = buf[k - f.a];
        return;
    }
    const int64_t b = -f.a;
    const std::vector<uint32_t> before(buf, buf + WORDS);
    for (int64_t k = f.lo; k < f.hi; ++k) {
        const int64_t to_tail = (f.hi - k + b - 1) / b; // passes until the tail is reached
        buf[k] = before[size_t(k + std::min(f.n, to_tail) * b)];
    }
}

// The passes of another operation (keyed copy, saturating add), one by
// one, reading only words inside the buffer. A word that a pass left as it
// was, with its inputs as they were, stays so in the next pass: each pass
// runs only over the words that can still change (from the first one the
// last pass changed, for a source behind; from b words before the first to
// the last one changed, for a source b words ahead), and once a pass
// changes nothing, the remaining passes are skipped.
template <class Run> void repeat_passes(const uint32_t* buf, const FullRows& f, Run run) {
    std::vector<uint32_t> before;
    int64_t from = f.lo, to = f.hi; // the words the next pass may change
    for (int64_t pass = 0; pass < f.n && from < to; ++pass) {
        before.assign(buf + from, buf + to);
        run(from, from - f.a, int32_t(to - from));
        int64_t changed_lo = to, changed_hi = from;
        for (int64_t k = from; k < to; ++k)
            if (buf[k] != before[size_t(k - from)]) {
                changed_lo = std::min(changed_lo, k);
                changed_hi = k + 1;
            }
        if (changed_lo >= changed_hi) break;
        from = f.a > 0 ? changed_lo : std::max(f.lo, changed_lo + f.a);
        to = f.a > 0 ? f.hi : changed_hi;
    }
}

// A keyed copy's n passes, source b words ahead: each pass over the run
// [lo, hi) moves every word
// that is not the key b words down (a key word never moves; the word it
// would have replaced keeps its value). Along the chain k, k + b, k + 2b ...
// (the words from hi on never change), after n passes word k holds the
// word at the last position within n steps of it that is not the key, or
// keeps its key when there is none. last_free[p]: the last position up to
// p on p's chain whose word is not the key; -1: none.
void keyed_passes_ahead(uint32_t* buf, const FullRows& f, uint32_t key) {
    const int64_t lo = f.lo, hi = f.hi, b = -f.a, n = f.n;
    const std::vector<uint32_t> before(buf, buf + WORDS);
    std::vector<int64_t> last_free(WORDS);
    for (int64_t p = 0; p < WORDS; ++p)
        last_free[size_t(p)] = before[size_t(p)] != key ? p
                               : p >= b                 ? last_free[size_t(p - b)]
                                                        : -1;
    for (int64_t k = lo; k < hi; ++k) {
        // The furthest position n passes reach: n steps, or the first one
        // from hi on, whose word stays.
        const int64_t steps_to_tail = (hi - k + b - 1) / b;
        const int64_t reach = k + std::min(n, steps_to_tail) * b;
        const int64_t q = last_free[size_t(reach)];
        if (q >= k) buf[k] = before[size_t(q)];
    }
}

} // namespace

void fill_screen(uint32_t value, uint32_t* dst) {
    rows().fill(dst, value, SCREEN_WORDS);
}

void put_pixel(int32_t x, int32_t y, uint32_t value, uint32_t* dst) {
    const int64_t i = int64_t(y) * screen_width + x;
    if (in_buffer(i)) dst[i] = value;
}

uint32_t get_pixel(int32_t x, int32_t y, const uint32_t* src) {
    const int64_t i = int64_t(y) * screen_width + x;
    return in_buffer(i) ? src[i] : 0;
}

void blit_copy(uint32_t* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const uint32_t* src,
               int32_t sx, int32_t sy) {
    const Rect r = make_rect(dx, dy, w, h, sx, sy);
    if (dst == src && r.d0 == r.s0) return; // every word onto itself
    if (r.w >= screen_width && r.h >= 1 && dst != src) {
        int64_t begin, end;
        covered_run(r, &begin, &end);
        if (begin < end)
            std::memcpy(dst + begin, src + (begin - r.d0 + r.s0),
                        size_t(end - begin) * sizeof(uint32_t));
        return;
    }
    const bool fast = vectors_safe(dst, src, r) && simd_level != SIMD_PLAIN;
    const auto run = [&](int64_t d, int64_t s, int32_t n) {
        if (fast) {
            std::memmove(dst + d, src + s, size_t(n) * sizeof(uint32_t));
            return;
        }
        for (int32_t i = 0; i < n; ++i) dst[d + i] = src[s + i];
    };
    if (r.w >= screen_width && dst == src)
        wide_rows_in_place(r, run, [&](const FullRows& f) { copy_passes(dst, f); });
    else
        for_each_run(r, run);
}

void blit_keyed(uint32_t* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const uint32_t* src,
                int32_t sx, int32_t sy, uint32_t key) {
    const Rect r = make_rect(dx, dy, w, h, sx, sy);
    if (dst == src && r.d0 == r.s0) return; // every word onto itself or kept
    const RowOps& ops = vectors_safe(dst, src, r) ? rows() : plain_rows;
    if (r.w >= screen_width && r.h >= 1 && dst != src) {
        int64_t begin, end;
        covered_run(r, &begin, &end);
        if (begin < end)
            ops.keyed(dst + begin, src + (begin - r.d0 + r.s0), int32_t(end - begin), key);
        return;
    }
    const auto run = [&](int64_t d, int64_t s, int32_t n) { ops.keyed(dst + d, src + s, n, key); };
    if (r.w >= screen_width && dst == src)
        wide_rows_in_place(r, run, [&](const FullRows& f) {
            if (f.a < 0)
                keyed_passes_ahead(dst, f, key);
            else
                repeat_passes(dst, f, run);
        });
    else
        for_each_run(r, run);
}

void blit_add(uint32_t* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const uint32_t* src,
              int32_t sx, int32_t sy) {
    const Rect r = make_rect(dx, dy, w, h, sx, sy);
    if (r.w > screen_width && r.h >= 1 && dst != src) {
        // Each covered word is added once per row that covers it; n additions
        // saturate like one addition of n times the source.
        int64_t begin, end;
        covered_run(r, &begin, &end);
        for (int64_t k = begin; k < end; ++k) {
            const int64_t t = k - r.d0;
            const int64_t rows_covering =
                std::min(r.h - 1, floor_div(t, screen_width)) -
                std::max<int64_t>(0, floor_div(t - r.w, screen_width) + 1) + 1;
            if (rows_covering > 0)
                dst[k] = add_repeated_word(dst[k], src[k - r.d0 + r.s0], uint64_t(rows_covering));
        }
        return;
    }
    const RowOps& ops = vectors_safe(dst, src, r) ? rows() : plain_rows;
    if (dst != src && r.w <= screen_width && inside(r)) {
        ops.add_rect(dst + r.d0, src + r.s0, int32_t(r.w), int32_t(r.h)); // a sprite's case
        return;
    }
    const auto run = [&](int64_t d, int64_t s, int32_t n) { ops.add(dst + d, src + s, n); };
    if (r.w >= screen_width && dst == src)
        wide_rows_in_place(r, run, [&](const FullRows& f) { repeat_passes(dst, f, run); });
    else
        for_each_run(r, run);
}

void copy_screen(uint32_t* dst, const uint32_t* src) {
    std::memmove(dst, src, SCREEN_WORDS * sizeof(uint32_t));
}

void fade_toward(uint32_t* dst, const uint32_t* target) {
    rows().fade(dst, target, SCREEN_WORDS);
}

void blur_screen(uint32_t* dst, const uint32_t* src) {
    rows().blur(dst, src, SCREEN_WORDS - 2 * screen_width); // rows 0-197
}

} // namespace qor
