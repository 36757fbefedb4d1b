// Dither, MP3 encoding (libmp3lame) and FLAC encoding (libFLAC).
#include "encode.h"

#include "dsp.h"

#include "core/numeric.h"

#include <FLAC/stream_encoder.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace qor::soundtrack {

// Converts float stereo to dithered 16-bit samples and encodes such samples in memory as MP3 or
// FLAC. Both encoders take interleaved left and right samples at SAMPLE_RATE, feed them in chunks
// of 8192 per channel, and complete the head of the output only after the last chunk, when the
// length is known. For MP3 the finished tag frame is copied over the first bytes; for FLAC the
// library seeks back through the FlacSink callbacks. Encoder errors are thrown as
// std::runtime_error.
std::vector<int16_t> dither_to_pcm16(const StereoBuffer& b, uint64_t seed) {
    Rng rng(seed);
    std::vector<int16_t> out(2 * b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        for (int c = 0; c < 2; ++c) {
            const double x = (c ? b.right[i] : b.left[i]) * 32767.0;
            const double tpdf = rng.uniform() - rng.uniform(); // -1..1 LSB, triangular
            // Adding 0.5 before floor rounds to nearest: x = 100.3 with dither 0.4 gives 101,
            // without it 100. The clamp matters at full scale, where 32767 plus dither can round
            // to 32768 and no longer fit int16_t.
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
    // Makes lame reserve the first frame for the tag that is copied in at the end.
    lame_set_bWriteVbrTag(lame, 1);
    // Keeps lame from adding ID3 data by itself, so the reserved frame stays at byte 0.
    lame_set_write_id3tag_automatic(lame, 0);
    // Applies the settings above, so it has to follow them and precede the first encode call.
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("lame_init_params failed");
    }

    std::vector<uint8_t> mp3;
    constexpr int CHUNK = 8192; // samples per channel per call
    // The worst-case output size lame documents for one call: 1.25 * 8192 + 7200 = 17440 bytes.
    std::vector<unsigned char> buf(size_t(1.25 * CHUNK + 7200));
    const size_t frames = interleaved.size() / 2;
    // at counts sample pairs, hence the 2 * at offset below. 20000 pairs go in as 8192, 8192 and
    // 3616.
    for (size_t at = 0; at < frames; at += CHUNK) {
        const int m = int(std::min<size_t>(CHUNK, frames - at));
        // lame takes a non-const pointer but only reads the samples.
        short* pcm = const_cast<short*>(interleaved.data() + 2 * at);
        const int bytes = lame_encode_buffer_interleaved(lame, pcm, m, buf.data(), int(buf.size()));
        if (bytes < 0) throw std::runtime_error("lame_encode_buffer_interleaved failed");
        mp3.insert(mp3.end(), buf.begin(), buf.begin() + bytes);
    }
    // lame holds back samples between calls; without the flush the end of the sound would be
    // missing.
    const int tail = lame_encode_flush(lame, buf.data(), int(buf.size()));
    if (tail < 0) throw std::runtime_error("lame_encode_flush failed");
    mp3.insert(mp3.end(), buf.begin(), buf.begin() + tail);

    // The Info tag frame was written as a placeholder at the start; now that
    // the length is known, it is filled in.
    unsigned char tag[4096];
    // Only complete after the flush, and needs the encoder still open.
    const size_t tag_bytes = lame_get_lametag_frame(lame, tag, sizeof tag);
    lame_close(lame);
    // The size test keeps the copy below within the output.
    if (tag_bytes == 0 || tag_bytes > mp3.size()) throw std::runtime_error("no LAME tag frame");
    std::memcpy(mp3.data(), tag, tag_bytes);
    return mp3;
}

namespace {

// The encoder writes into memory and seeks back once at the end, to fill in
// the STREAMINFO block's sample count and MD5.
struct FlacSink {
    std::vector<uint8_t> bytes;
    // Write position, which equals bytes.size() while appending and is smaller after a seek back.
    size_t at = 0;
};

FLAC__StreamEncoderWriteStatus flac_write(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                          size_t bytes, uint32_t, uint32_t, void* data) {
    FlacSink& sink = *static_cast<FlacSink*>(data);
    // Grows only when the write passes the end. With 150 bytes held, 34 bytes written at 8 replace
    // bytes 8 to 41 and the size stays 150.
    if (sink.at + bytes > sink.bytes.size()) sink.bytes.resize(sink.at + bytes);
    std::memcpy(sink.bytes.data() + sink.at, buffer, bytes);
    sink.at += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus flac_seek(const FLAC__StreamEncoder*, FLAC__uint64 offset,
                                        void* data) {
    FlacSink& sink = *static_cast<FlacSink*>(data);
    // Seeking to the very end is allowed, but not past it, which would leave a gap on the next
    // write.
    if (offset > sink.bytes.size()) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    sink.at = size_t(offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus flac_tell(const FLAC__StreamEncoder*, FLAC__uint64* offset,
                                        void* data) {
    *offset = static_cast<FlacSink*>(data)->at;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

} // namespace

std::vector<uint8_t> encode_flac(const std::vector<int16_t>& interleaved) {
    FLAC__StreamEncoder* flac = FLAC__stream_encoder_new();
    if (!flac) throw std::runtime_error("FLAC__stream_encoder_new failed");
    const size_t frames = interleaved.size() / 2;
    FlacSink sink;
    // The chain stops at the first failure, and init comes last because the setters are refused
    // once the encoder is initialised. A failure skips the loop but still reaches finish and
    // delete.
    bool ok = FLAC__stream_encoder_set_channels(flac, 2) &&
              FLAC__stream_encoder_set_bits_per_sample(flac, 16) &&
              FLAC__stream_encoder_set_sample_rate(flac, SAMPLE_RATE) &&
              FLAC__stream_encoder_set_compression_level(flac, 5) &&
              FLAC__stream_encoder_set_total_samples_estimate(flac, frames) &&
              FLAC__stream_encoder_init_stream(flac, flac_write, flac_seek, flac_tell, nullptr,
                                               &sink) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    constexpr size_t CHUNK = 8192; // samples per channel per call
    // libFLAC takes each sample as a 32-bit integer whatever the bit depth, so every chunk is
    // widened here. A short last chunk leaves old values behind it, which m keeps out of the call.
    std::vector<FLAC__int32> wide(2 * CHUNK);
    for (size_t at = 0; ok && at < frames; at += CHUNK) {
        const size_t m = std::min(CHUNK, frames - at);
        std::copy_n(interleaved.begin() + std::ptrdiff_t(2 * at), 2 * m, wide.begin());
        ok = FLAC__stream_encoder_process_interleaved(flac, wide.data(), uint32_t(m));
    }
    // The state says why before finish resets it; finish writes the last frame.
    std::string why = ok ? "" : FLAC__stream_encoder_get_resolved_state_string(flac);
    // finish can still write to sink, so the bytes are complete only afterwards. An earlier error
    // keeps its own message.
    if (!FLAC__stream_encoder_finish(flac) && why.empty())
        why = FLAC__stream_encoder_get_resolved_state_string(flac);
    // Comes before the throw, so the encoder is freed on failure too.
    FLAC__stream_encoder_delete(flac);
    if (!why.empty()) throw std::runtime_error("FLAC encoding failed: " + why);
    // A member of a local is not moved implicitly on return; without std::move the whole file
    // would be copied.
    return std::move(sink.bytes);
}

} // namespace qor::soundtrack
