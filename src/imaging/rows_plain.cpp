// The plain row kernels, one word at a time, and the choice of table.
#include "imaging/imaging.h"
#include "imaging/rows.h"
#include "imaging/words.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qor {

namespace {

void fill_plain(uint32_t* d, uint32_t value, int32_t n) {
    for (int32_t i = 0; i < n; ++i) d[i] = value;
}

// When source and destination share a buffer and the destination starts 1 to w - 1 words later,
// blit_keyed and blit_add use this table, whose ascending walk rereads words it has just written;
// changing the order changes the picture.
void keyed_plain(uint32_t* d, const uint32_t* s, int32_t n, uint32_t key) {
    for (int32_t i = 0; i < n; ++i)
        if (s[i] != key) d[i] = s[i];
}

void add_plain(uint32_t* d, const uint32_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) d[i] = add_word(d[i], s[i]);
}

void add_rect_plain(uint32_t* d, const uint32_t* s, int32_t w, int32_t h) {
    for (int32_t row = 0; row < h; ++row) add_plain(d + row * 320, s + row * 320, w);
}

void fade_plain(uint32_t* d, const uint32_t* t, int32_t n) {
    for (int32_t i = 0; i < n; ++i) d[i] = fade_word(d[i], t[i]);
}

// Reads up to s[n + 320]: blur_screen passes n = 63360, so the last index is 63680, still below
// 64000. Working in place is fine because later words read only from their own index upward.
void blur_plain(uint32_t* d, const uint32_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) d[i] = average4_word(s[i], s[i + 319], s[i + 320], s[i + 321]);
}

void blend_half_plain(uint32_t* d, const uint32_t* s, const uint32_t* o, int32_t n) {
    for (int32_t i = 0; i < n; ++i) d[i] = blend_half_word(s[i], o[i]);
}

void mix_plain(uint32_t* d, const uint32_t* first, const uint32_t* second, int32_t n,
               int32_t w_second, int32_t w_first) {
    for (int32_t i = 0; i < n; ++i) d[i] = mix_word(first[i], second[i], w_second, w_first);
}

} // namespace

// Entries must follow the field order of RowOps; add, fade and blur share one signature, so
// swapping them would still compile.
const RowOps plain_rows = {fill_plain, keyed_plain, add_plain,        add_rect_plain,
                           fade_plain, blur_plain,  blend_half_plain, mix_plain};

namespace {

// The widest level this build and processor run. AVX-512 counts only with
// all four parts the kernels use (foundation, bytes and words, doublewords
// and quadwords, 128- and 256-bit forms); libgcc also checks that the
// system saves the 512-bit registers.
int32_t processor_level() {
#if !QOR_SIMD
    return SIMD_PLAIN;
#elif defined(__x86_64__)
    __builtin_cpu_init(); // may run before the constructors of libgcc's processor table
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
        return SIMD_AVX512;
    return __builtin_cpu_supports("avx2") ? SIMD_AVX2 : SIMD_VEC128;
#else
    return SIMD_VEC128;
#endif
}

// The level named by QOR_SIMD, or SIMD_AVX512 (no limit) when it is unset,
// empty or names no level (said once on standard error).
int32_t level_setting() {
    const char* setting = std::getenv("QOR_SIMD");
    if (setting == nullptr || *setting == 0) return SIMD_AVX512;
    for (int32_t level = SIMD_PLAIN; level <= SIMD_AVX512; ++level)
        if (std::strcmp(setting, SIMD_NAMES[level]) == 0) return level;
    std::fprintf(stderr, "warning: QOR_SIMD=%s: not plain, sse2, avx2 or avx512; ignored\n",
                 setting);
    return SIMD_AVX512;
}

} // namespace

int32_t simd_supported() {
    static const int32_t level = std::min(processor_level(), level_setting());
    return level;
}

int32_t simd_level = simd_supported();

#if QOR_SIMD && defined(__x86_64__)
namespace {
// The AVX-512 level: 512-bit kernels where they pay, the fade and the blur,
// which run about twice as fast as on AVX2; the others measured as fast or
// slower than their AVX2 form on a ScreenBuffer (bench/bench_frame), which
// this level keeps.
const RowOps& widest_rows() {
    static const RowOps ops = {avx2_rows.fill,       avx2_rows.keyed,  avx2_rows.add,
                               avx2_rows.add_rect,   avx512_rows.fade, avx512_rows.blur,
                               avx2_rows.blend_half, avx2_rows.mix};
    return ops;
}
} // namespace
#endif

const RowOps& rows() {
    static const int32_t supported = simd_supported();
    const int32_t level = simd_level < supported ? simd_level : supported;
#if QOR_SIMD
#if defined(__x86_64__)
    if (level >= SIMD_AVX512) return widest_rows();
    if (level >= SIMD_AVX2) return avx2_rows;
#endif
    if (level >= SIMD_VEC128) return vec128_rows;
#endif
    (void)level;
    return plain_rows;
}

} // namespace qor
