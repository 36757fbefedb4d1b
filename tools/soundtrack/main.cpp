// qor_soundtrack_render: renders the score and writes it twice: as the MP3
// the demo plays and, from the same 16-bit samples, as the FLAC that capture
// puts into videos instead of decoding the MP3; with a third name also the
// web page's MP3, the same samples at a lower bit rate for a page that has
// to be downloaded.
// Usage: qor_soundtrack_render <output.mp3> <output.flac> [<web.mp3>]
#include "encode.h"
#include "master.h"
#include "render.h"
#include "score.h"

#include <cstdio>
#include <exception>

namespace {

constexpr double TARGET_LUFS = -14.0;
constexpr double CEILING_DBTP = -2.4; // leaves room for the encoder's own overshoot
constexpr uint64_t DITHER_SEED = 0x51A7E5EEDull;
constexpr int KBPS = 320;
// 192 kbit/s joint stereo for the page: 60% of the download of the 320 kbit/s
// file, a rate at which MP3 is commonly taken for transparent.
constexpr int WEB_KBPS = 192;

bool write_file(const char* path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if ((f && std::fclose(f) != 0) || !written) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using namespace qor::soundtrack;
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <output.mp3> <output.flac> [<web.mp3>]\n", argv[0]);
        return 2;
    }
    try {
        const Score score = compose();
        StereoBuffer mix = render_mix(score, 0.0, score.length_seconds);
        const MasterReport report = master_bus(mix, TARGET_LUFS, CEILING_DBTP);
        const std::vector<int16_t> pcm = dither_to_pcm16(mix, DITHER_SEED);
        const std::vector<uint8_t> mp3 = encode_mp3(pcm, KBPS);
        const std::vector<uint8_t> flac = encode_flac(pcm);
        if (!write_file(argv[1], mp3) || !write_file(argv[2], flac)) return 1;
        if (argc == 4 && !write_file(argv[3], encode_mp3(pcm, WEB_KBPS))) return 1;
        std::printf("soundtrack: %.1f s, gain %+.1f dB, %.1f LUFS, %.2f dBTP, MP3 %zu bytes, "
                    "FLAC %zu bytes\n",
                    score.length_seconds, report.gain_db, report.loudness, report.true_peak_db,
                    mp3.size(), flac.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soundtrack: %s\n", e.what());
        return 1;
    }
    return 0;
}
