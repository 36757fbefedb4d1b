// qor_soundtrack_render: renders the score and writes the MP3 file named on
// the command line. Usage: qor_soundtrack_render <output.mp3>
#include "encode.h"
#include "master.h"
#include "render.h"
#include "score.h"

#include <cstdio>
#include <exception>

namespace {

// Runs the whole render in one pass: the composed score is mixed from 0 s to its full length,
// mastered in place, dithered to 16 bits, encoded and written. Mastering must come before
// dithering, because it rewrites the same mix buffer. The exit code is 2 for a wrong argument
// count and 1 for a failed write or an exception.
constexpr double TARGET_LUFS = -14.0;
constexpr double CEILING_DBTP = -2.4; // leaves room for the encoder's own overshoot
constexpr uint64_t DITHER_SEED = 0x51A7E5EEDull;
constexpr int KBPS = 320;

} // namespace

int main(int argc, char** argv) {
    using namespace qor::soundtrack;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.mp3>\n", argv[0]);
        return 2;
    }
    try {
        const Score score = compose();
        StereoBuffer mix = render_mix(score, 0.0, score.length_seconds);
        const MasterReport report = master_bus(mix, TARGET_LUFS, CEILING_DBTP);
        const std::vector<uint8_t> mp3 = encode_mp3(dither_to_pcm16(mix, DITHER_SEED), KBPS);
        // Opened only after encoding has finished, so an exception in the earlier stages leaves an
        // existing output file untouched.
        std::FILE* f = std::fopen(argv[1], "wb");
        if (!f || std::fwrite(mp3.data(), 1, mp3.size(), f) != mp3.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
        std::printf("soundtrack: %.1f s, gain %+.1f dB, %.1f LUFS, %.2f dBTP, %zu bytes\n",
                    score.length_seconds, report.gain_db, report.loudness, report.true_peak_db,
                    mp3.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soundtrack: %s\n", e.what());
        return 1;
    }
    return 0;
}
