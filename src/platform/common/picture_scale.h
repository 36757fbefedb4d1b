// The picture scaled by the CPU, for players that show it without a GPU:
// the box of a PresentPlan computed word by word (0x00RRGGBB), so that the
// renderer only copies it to the screen.
//
// Each axis samples as a renderer's linear filter does, at the centres of
// the output pixels: Nearest takes the source pixel under the centre;
// Linear blends the two source pixels around it; Sharp blends the two
// pixels of the whole-number enlargement (`intermediate`) around it, which
// differ only where the centre lies within one enlarged pixel of an edge
// between two source pixels. Weights are in 1/256ths; a blend is
// a + (b - a) * w / 256 per channel, rows first, then columns.
#pragma once

#include "platform/common/picture_layout.h"

#include <cstdint>
#include <vector>

namespace qor {

// Where one output line samples: source pixel `index` (-1: outside the
// picture, black) blended with index + 1 by `weight` / 256.
struct ScaleAxis {
    std::vector<int32_t> index;
    std::vector<uint32_t> weight;
};

struct PictureScaler {
    PresentPlan plan{};
    Size source{0, 0};
    ScaleAxis columns, rows;      // per column and row of the box
    std::vector<uint32_t> across; // source.h rows scaled across, box.w words each
};

// Builds the tables for a plan and a source size (nothing when unchanged).
void scaler_prepare(PictureScaler* scaler, const PresentPlan& plan, Size source);
// Writes the box: box.h rows of box.w words, `pitch` words apart. Each
// source row is scaled across once, and output rows that need no blending
// between two of them are copies.
void scale_to_box(PictureScaler* scaler, const uint32_t* src, uint32_t* dst, int32_t pitch);
// The same, pixel by pixel as the comment above defines it.
void scale_to_box_plain(const PictureScaler& scaler, const uint32_t* src, uint32_t* dst,
                        int32_t pitch);

} // namespace qor
