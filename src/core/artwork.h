// Where the scenes read the artwork, shared by the engine and the data
// generator that paints it: colour keys, the panel colour, the rectangles of
// the sprite sheets and the parade's title sheets. Pixel words are
// 0x00RRGGBB; rectangles are in pixels, x and y of the top-left corner in the
// 320x200 picture, row 0 at the top. Only constants: no engine code.
#pragma once

#include <cstdint>

namespace qor {

// Colour keys of the keyed blits: pixels of exactly this value are see-through.
constexpr uint32_t KEY_NEAR_BLACK = 0x010101; // every picture but the title's
constexpr uint32_t KEY_MAGENTA = 0xFF00FF;    // intro2 over the fade to the title
// The light blue of the trail scenes' panel under manga02's left strip, and
// of the trails: red 72, green 171, blue 248.
constexpr uint32_t LIGHT_BLUE = 0x48ABF8;

struct PictureRect {
    int32_t x, y, w, h;
};

// manga02.tga: the strip at the left edge of the panel (opening and trails)
// and the one at the right of the chrome duet, each blitted where it lies.
constexpr PictureRect MANGA_LEFT_STRIP = {0, 0, 122, 200};
constexpr PictureRect MANGA_RIGHT_STRIP = {165, 0, 155, 200};

// shade2.tga: the glow square added per vertex in the parade, the three
// looks of the trails' indicator cells side by side (look i at
// x + i * w), and the emblem patch of the closing effects.
constexpr PictureRect GLOW_SPRITE = {80, 0, 16, 16};
constexpr PictureRect INDICATOR_LOOK_0 = {163, 0, 32, 41};
constexpr int32_t INDICATOR_LOOKS = 3;
// The trails' row of ten cells: cell i at column i * INDICATOR_LOOK_0.w,
// row INDICATOR_ROW_Y, across the whole width.
constexpr int32_t INDICATOR_ROW_Y = 10;
constexpr PictureRect EMBLEM_PATCH = {1, 101, 20, 20};

// feat.tga: the closing banner, drawn at (BANNER_X, BANNER_Y).
constexpr PictureRect BANNER = {0, 0, 280, 94};
constexpr int32_t BANNER_X = 20, BANNER_Y = 45;

// A parade frame's title and subtitle: the title rectangle (title_w x
// title_h from the sheet's top-left corner) is drawn at (title_x, title_y);
// the subtitle rectangle (subtitle_w x subtitle_h from column 0, row
// subtitle_source_row of the sheet) at column 5 + jitter x, row subtitle_row
// + jitter y, the jitter 0..4 each way.
struct ParadeFrame {
    int32_t title_x, title_y, title_w, title_h;
    int32_t subtitle_row, subtitle_w, subtitle_h, subtitle_source_row;
};
constexpr int32_t PARADE_SUBTITLE_X = 5;

// Entries 20, 22, ... 32, with the title sheets gr1 ... gr7.
// clang-format off
inline constexpr ParadeFrame PARADE_FRAMES[7] = {
    // title x, y, w, h      subtitle row, w, h, source row
    {15, 10, 145, 70,   130, 260, 55, 100}, // entry 20: pabo, gr1
    {20,  5, 145, 99,   120, 240, 63, 100}, // 22: tore, gr2
    {20, 35, 150, 52,   120, 240, 63, 100}, // 24: capsule3, gr3
    {20,  5, 150, 110,  120, 240, 63, 125}, // 26: gemme, gr4
    {20, 15, 150, 55,   110, 240, 70, 100}, // 28: pabo, gr5
    {20, 45, 150, 25,   110, 260, 70, 100}, // 30: tore, gr6
    {20, 45, 150, 94,   110, 240, 70, 100}, // 32: capsule3, gr7
};
// clang-format on

// font/overlay.tga: the players' lettering for the overlay over the scaled
// picture (never the demo's buffers): the printable ASCII characters 32 to
// 126, white on black (grey is coverage), character c in the cell at
// column (c - 32) % OVERLAY_GLYPHS_PER_ROW, row (c - 32) / that, each cell
// OVERLAY_GLYPH.w x OVERLAY_GLYPH.h.
constexpr PictureRect OVERLAY_GLYPH = {0, 0, 16, 40};
constexpr int32_t OVERLAY_GLYPHS_PER_ROW = 20;
constexpr const char* OVERLAY_FONT_PATH = "data\\font\\overlay.tga";

} // namespace qor
