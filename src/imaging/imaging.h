// 2D imaging on ScreenBuffers (320 x 200 words 0x00RRGGBB, row stride 320).
//
// Rectangles are addressed linearly: word (y * 320 + x), each row of a
// rectangle w words long, so a rectangle running past column 319 continues at
// the start of the next row. Accesses that would leave the 64000 words of a
// buffer are skipped; nothing else is clipped.
//
// Operations that only move words keep the top byte; operations that compute
// channels (fade, blur, additive blit, the effects) write 0 there.
#pragma once

#include <cstdint>

namespace qor {

// --- screen_ops.cpp: whole-buffer and rectangle operations
void fill_screen(uint32_t value, uint32_t* dst);
void put_pixel(int32_t x, int32_t y, uint32_t value, uint32_t* dst);
uint32_t get_pixel(int32_t x, int32_t y, const uint32_t* src);
void blit_copy(uint32_t* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const uint32_t* src,
               int32_t sx, int32_t sy);
// Source words equal to key (all 32 bits) are not written.
void blit_keyed(uint32_t* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const uint32_t* src,
                int32_t sx, int32_t sy, uint32_t key);
// Per-channel sum saturating at 255.
void blit_add(uint32_t* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const uint32_t* src,
              int32_t sx, int32_t sy);
void copy_screen(uint32_t* dst, const uint32_t* src);
// Every channel of dst moves one step toward the same channel of target.
void fade_toward(uint32_t* dst, const uint32_t* target);
// Rows 0-197 of dst = average of src words i, i+319, i+320, i+321.
// dst may equal src. Rows 198-199 of dst are not written.
void blur_screen(uint32_t* dst, const uint32_t* src);

// --- rows_plain.cpp: which inner loops the operations above run on. Every
// level gives the same words, bit for bit; SIMD_PLAIN is the reference form.
constexpr int32_t SIMD_PLAIN = 0;  // one word at a time
constexpr int32_t SIMD_VEC128 = 1; // 128-bit vectors (SSE2 on x86-64)
constexpr int32_t SIMD_AVX2 = 2;   // 256-bit vectors, x86-64 processors with AVX2
constexpr int32_t SIMD_AVX512 = 3; // 512-bit vectors, x86-64 with AVX-512 F, BW, DQ and VL
// Each level's name, as the setting QOR_SIMD takes it.
constexpr const char* SIMD_NAMES[] = {"plain", "sse2", "avx2", "avx512"};
// The widest level this build and processor run (SIMD_PLAIN when the build
// has no vector code), and no wider than the level the environment variable
// QOR_SIMD names, if it names one: QOR_SIMD=sse2 runs and tests the program
// as on a processor without AVX2. Read once.
int32_t simd_supported();
// Starts at simd_supported(); a lower value selects a narrower form, a higher
// one runs as simd_supported().
extern int32_t simd_level;

// --- effects.cpp: colour helpers and the closing effects
uint32_t pack_rgb(int32_t red, int32_t green, int32_t blue);
// Second weighted by t, first by 1 - t, both as truncated /256 weights.
uint32_t mix_colour(uint32_t first, uint32_t second, float t);

// The closing effects' progress, and its values at program start. Each
// effect steps its own word once per call; nothing resets them during a run,
// so each effect runs through its sequence once. The finale's scenes read
// them (FinaleProgress, scenes/scenes.h, carries them with its own count).
struct ClosingProgress {
    int32_t converge_offset = 318;  // -4 per converge_overlay call, wrapping
    float crossfade_weight = 0.75f; // +0.025 per crossfade_screen call
    int32_t close_row = 1;          // +1 per close_screen call up to 160
};
extern int32_t converge_offset;
extern float crossfade_weight;
extern int32_t close_row;

void converge_overlay(uint32_t* dst, const uint32_t* overlay, const uint32_t* src);
void crossfade_screen(uint32_t* dst, const uint32_t* overlay, const uint32_t* background);
void close_screen(uint32_t* dst, const uint32_t* patch_source);

} // namespace qor
