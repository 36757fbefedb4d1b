// Dither and MP3 encoding (libmp3lame).
#include "encode.h"

#include "dsp.h"

#include "core/numeric.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace qor::soundtrack {

// Turns the finished float mix into 16-bit samples and those into a constant-bit-rate MP3 held in
// memory. The two steps meet in one interleaved vector, left at even and right at odd indices, so
// its size is twice the number of frames. The encoder is configured first, fed in chunks, flushed,
// and only then asked for its final tag. Encoder errors surface as std::runtime_error.
std::vector<int16_t> dither_to_pcm16(const StereoBuffer& b, uint64_t seed) {
    Rng rng(seed);
    std::vector<int16_t> out(2 * b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        for (int c = 0; c < 2; ++c) {
            const double x = (c ? b.right[i] : b.left[i]) * 32767.0;
            const double tpdf = rng.uniform() - rng.uniform(); // -1..1 LSB, triangular
            // Adding 0.5 before the floor rounds to nearest. The clamp is needed at full scale:
            // 32767 with dither 0.9 rounds to 32768, which int16_t cannot hold.
            const double v = std::clamp(std::floor(x + tpdf + 0.5), -32768.0, 32767.0);
            out[2 * i + size_t(c)] = int16_t(trunc_to_int32(v));
        }
    }
    return out;
}

std::vector<uint8_t> encode_mp3(const std::vector<int16_t>& interleaved, int kbps) {
    lame_t lame = lame_init();
    if (!lame) throw std::runtime_error("lame_init failed");
    lame_set_in_samplerate(lame, SAMPLE_RATE);
    lame_set_out_samplerate(lame, SAMPLE_RATE);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, 2);
    lame_set_bWriteVbrTag(lame, 1);
    lame_set_write_id3tag_automatic(lame, 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("lame_init_params failed");
    }

    std::vector<uint8_t> mp3;
    constexpr int CHUNK = 8192; // samples per channel per call
    // LAME's worst case for one call, 1.25 bytes per sample plus 7200, here 17440 bytes.
    std::vector<unsigned char> buf(size_t(1.25 * CHUNK + 7200));
    const size_t frames = interleaved.size() / 2;
    for (size_t at = 0; at < frames; at += CHUNK) {
        const int m = int(std::min<size_t>(CHUNK, frames - at));
        // lame takes a non-const pointer but only reads the samples.
        short* pcm = const_cast<short*>(interleaved.data() + 2 * at);
        // The result is a byte count and may be zero while LAME gathers enough samples for a
        // frame.
        const int bytes = lame_encode_buffer_interleaved(lame, pcm, m, buf.data(), int(buf.size()));
        if (bytes < 0) throw std::runtime_error("lame_encode_buffer_interleaved failed");
        mp3.insert(mp3.end(), buf.begin(), buf.begin() + bytes);
    }
    const int tail = lame_encode_flush(lame, buf.data(), int(buf.size()));
    if (tail < 0) throw std::runtime_error("lame_encode_flush failed");
    mp3.insert(mp3.end(), buf.begin(), buf.begin() + tail);

    // The Info tag frame was written as a placeholder at the start; now that
    // the length is known, it is filled in.
    unsigned char tag[4096];
    // This must follow the flush, when the totals are final, and precede lame_close, which frees
    // the encoder.
    const size_t tag_bytes = lame_get_lametag_frame(lame, tag, sizeof tag);
    lame_close(lame);
    // The size check keeps the copy below inside the encoded data.
    if (tag_bytes == 0 || tag_bytes > mp3.size()) throw std::runtime_error("no LAME tag frame");
    std::memcpy(mp3.data(), tag, tag_bytes);
    return mp3;
}

} // namespace qor::soundtrack
