// From the mastered mix to the bytes of the MP3 file and of its lossless twin.
#pragma once

#include "render.h"

#include <cstdint>
#include <vector>

namespace qor::soundtrack {

// 16-bit PCM, interleaved left/right, with triangular (TPDF) dither of
// +/-1 LSB from a generator seeded with `seed`.
std::vector<int16_t> dither_to_pcm16(const StereoBuffer& b, uint64_t seed);

// MPEG-1 Layer III, 44.1 kHz joint stereo, constant bit rate `kbps`, no ID3
// tag. The first frame is the LAME/Info tag, which records the encoder delay
// and padding so that decoders return exactly the input samples.
std::vector<uint8_t> encode_mp3(const std::vector<int16_t>& interleaved, int kbps);

// FLAC, 44.1 kHz, 16 bits, stereo: the samples given, losslessly, with their
// count and MD5 in the STREAMINFO block and no other metadata, so that the
// same samples always give the same bytes. Sample 0 is the MP3's sample 0
// once its decoder has dropped the encoder delay.
std::vector<uint8_t> encode_flac(const std::vector<int16_t>& interleaved);

} // namespace qor::soundtrack
