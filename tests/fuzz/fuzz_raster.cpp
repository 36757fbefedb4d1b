// Fuzz target: the triangle fillers, the rectangle blits and the closing
// effects with arguments read from the input: any int32 coordinate, size,
// depth, texture coordinate, colour and effect state. Every access must stay
// inside its 320 x 200 buffer or 256 x 256 texture, and no arithmetic may be
// undefined.
#include "fuzz_input.h"
#include "qor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<uint32_t> target(64000), other(64000), texture(65536);
std::vector<int32_t> depth(64000);

void run_one(fuzz::Tail& in) {
    const auto i32 = [&] { return in.take<int32_t>(); };
    const auto u32 = [&] { return in.take<uint32_t>(); };
    switch (in.take<uint8_t>() % 12) {
    case 0: {
        const int32_t xa = i32(), ya = i32(), xb = i32(), yb = i32(), xc = i32(), yc = i32();
        qor::fill_flat(target.data(), xa, ya, xb, yb, xc, yc, u32());
        break;
    }
    case 1: {
        const int32_t xa = i32(), ya = i32(), xb = i32(), yb = i32(), xc = i32(), yc = i32();
        qor::fill_blend(target.data(), xa, ya, xb, yb, xc, yc, u32());
        break;
    }
    case 2: {
        int32_t v[9];
        for (int32_t& x : v) x = i32();
        qor::fill_flat_z(target.data(), depth.data(), v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                         v[7], v[8], u32());
        break;
    }
    case 3:
    case 4:
    case 5: {
        const uint8_t kind = in.take<uint8_t>() % 4;
        qor::near_depth = i32();
        if (kind == 3) {
            // A run of 1 to 40 faces over corners of any words: on the
            // vector forms set up in lanes, on the plain one each alone.
            const int32_t count = 1 + in.take<uint8_t>() % 40;
            std::vector<qor::TexturedCorner> corners(size_t(count) * 3);
            for (qor::TexturedCorner& k : corners) k = {i32(), u32(), u32(), u32(), u32()};
            std::vector<qor::Face> faces;
            for (int32_t f = 0; f < count; ++f) {
                const auto corner = [&] { return int32_t(in.take<uint8_t>()) % (3 * count); };
                faces.push_back({corner(), corner(), corner()});
            }
            qor::fill_textured_z_faces(target.data(), depth.data(), corners.data(), faces.data(),
                                       count, texture.data());
            break;
        }
        int32_t v[15];
        for (int32_t& x : v) x = i32();
        if (kind == 0)
            qor::fill_textured_z(target.data(), depth.data(), v[0], v[1], v[2], v[3], v[4], v[5],
                                 v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14],
                                 texture.data());
        else if (kind == 1)
            qor::fill_textured_keyed_z(target.data(), depth.data(), v[0], v[1], v[2], v[3], v[4],
                                       v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
                                       v[14], texture.data());
        else
            qor::fill_textured_lit_z(target.data(), depth.data(), v[0], v[1], v[2], v[3], v[4],
                                     v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
                                     v[14], texture.data(), u32());
        break;
    }
    case 6:
    case 7:
    case 8: {
        const int32_t dx = i32(), dy = i32(), w = i32(), h = i32(), sx = i32(), sy = i32();
        const uint8_t kind = in.take<uint8_t>() % 4;
        // The source may be the destination itself.
        const uint32_t* src = kind == 3 ? target.data() : other.data();
        if (kind == 0 || kind == 3)
            qor::blit_copy(target.data(), dx, dy, w, h, src, sx, sy);
        else if (kind == 1)
            qor::blit_keyed(target.data(), dx, dy, w, h, src, sx, sy, u32());
        else
            qor::blit_add(target.data(), dx, dy, w, h, src, sx, sy);
        break;
    }
    case 9: {
        const int32_t x = i32(), y = i32();
        qor::put_pixel(x, y, u32(), target.data());
        other[0] = qor::get_pixel(i32(), i32(), target.data());
        break;
    }
    case 10: {
        qor::converge_offset = i32();
        qor::converge_overlay(target.data(), other.data(), target.data());
        qor::crossfade_weight = in.take<float>();
        qor::crossfade_screen(target.data(), other.data(), target.data());
        break;
    }
    case 11: {
        qor::close_row = i32();
        qor::close_screen(target.data(), other.data());
        break;
    }
    }
}

// Everything an operation reads and writes besides its sources.
struct State {
    std::vector<uint32_t> target;
    std::vector<int32_t> depth;
    int32_t converge_offset, close_row;
    float crossfade_weight;
    uint32_t rand_state;
};

// Copies into storage kept from call to call, compared with memcmp: the
// fuzzer's comparison tracing would otherwise cost more than the operations.
void save(State* s) {
    s->target = target;
    s->depth = depth;
    s->converge_offset = qor::converge_offset;
    s->close_row = qor::close_row;
    s->crossfade_weight = qor::crossfade_weight;
    s->rand_state = qor::rand_state;
}

void restore(const State& s) {
    target = s.target;
    depth = s.depth;
    qor::converge_offset = s.converge_offset;
    qor::close_row = s.close_row;
    qor::crossfade_weight = s.crossfade_weight;
    qor::rand_state = s.rand_state;
}

bool same(const State& a, const State& b) {
    return std::memcmp(a.target.data(), b.target.data(), a.target.size() * 4) == 0 &&
           std::memcmp(a.depth.data(), b.depth.data(), a.depth.size() * 4) == 0 &&
           a.converge_offset == b.converge_offset && a.close_row == b.close_row &&
           a.rand_state == b.rand_state &&
           std::memcmp(&a.crossfade_weight, &b.crossfade_weight, sizeof(float)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A few operations per input, so that one operation's leftovers meet the
    // next. Every input starts from the same buffers and effect state; its
    // front bytes are the source picture and the texture (top bytes
    // included). Each operation runs on the plain word loops and on the
    // widest vector form, which must give the same words.
    std::memset(target.data(), 0, target.size() * 4);
    std::memset(depth.data(), 0x7F, depth.size() * 4);
    std::memset(other.data(), 0, other.size() * 4);
    std::memset(texture.data(), 0, texture.size() * 4);
    std::memcpy(other.data(), data, std::min(size, other.size() * 4));
    std::memcpy(texture.data(), data, std::min(size, texture.size() * 4));
    qor::converge_offset = 318;
    qor::close_row = 1;
    qor::crossfade_weight = 0.75f;
    qor::rand_state = 1;
    static State before, plain;
    fuzz::Tail in{data, size};
    for (int step = 0; step < 4 && in.size > 0; ++step) {
        save(&before);
        fuzz::Tail plain_in = in;
        qor::simd_level = qor::SIMD_PLAIN;
        run_one(plain_in);
        save(&plain);
        restore(before);
        qor::simd_level = qor::simd_supported();
        run_one(in);
        static State vector;
        save(&vector);
        if (!same(plain, vector)) std::abort();
    }
    return 0;
}
