// A stand-in for ffmpeg.exe in the capture tests under Wine. Two forms:
//   fake_ffmpeg --echo OUT ARG...   reads standard input to its end, writes
//       "bytes N" and then each ARG on a line of its own to OUT (the words as
//       the C run-time split its command line), says "echoed N bytes" on
//       standard error and exits 7;
//   fake_ffmpeg ... -s WxH ... file:PATH   (qor's encoder command) reads raw
//       32-bit frames of WxH (the first -s) from standard input to its end; a count that is
//       not whole frames fails (exit 1), else it writes "frames N WxH" to
//       PATH and exits 0.
// FAKE_FFMPEG=quit ends it at once with exit 3 before reading anything;
// FAKE_FFMPEG=fail reads everything and then fails with exit 1;
// FAKE_FFMPEG=hang says "fake ffmpeg: hanging" on standard error, never
// reads and ends after a minute.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

long long read_all_input() {
    _setmode(_fileno(stdin), _O_BINARY);
    static char buffer[1 << 16];
    long long total = 0;
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) total += (long long)n;
    return total;
}

bool write_text(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    const char* mode = std::getenv("FAKE_FFMPEG");
    const std::string how = mode ? mode : "";
    if (how == "quit") {
        std::fprintf(stderr, "fake ffmpeg: giving up at once\n");
        return 3;
    }
    if (how == "hang") {
        std::fprintf(stderr, "fake ffmpeg: hanging\n");
        Sleep(60000);
        return 4;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--echo") == 0) {
        const long long bytes = read_all_input();
        std::string text = "bytes " + std::to_string(bytes) + "\n";
        for (int i = 3; i < argc; ++i) text += std::string(argv[i]) + "\n";
        if (!write_text(argv[2], text)) return 1;
        std::fprintf(stderr, "echoed %lld bytes\n", bytes);
        return 7;
    }
    int w = 0, h = 0;
    // The first -s is the frames' (the cover picture's comes after it).
    for (int i = 1; i + 1 < argc && w == 0; ++i)
        if (std::strcmp(argv[i], "-s") == 0) std::sscanf(argv[i + 1], "%dx%d", &w, &h);
    const char* out = argc > 1 ? argv[argc - 1] : "";
    if (w <= 0 || h <= 0 || std::strncmp(out, "file:", 5) != 0) {
        std::fprintf(stderr, "fake ffmpeg: no -s WxH or no file: output\n");
        return 1;
    }
    const long long bytes = read_all_input();
    const long long frame = 4LL * w * h;
    if (bytes == 0 || bytes % frame != 0) {
        std::fprintf(stderr, "fake ffmpeg: %lld bytes are not whole %dx%d frames\n", bytes, w, h);
        return 1;
    }
    if (how == "fail") {
        std::fprintf(stderr, "fake ffmpeg: cannot finish the file\n");
        return 1;
    }
    const std::string text = "frames " + std::to_string(bytes / frame) + " " + std::to_string(w) +
                             "x" + std::to_string(h) + "\n";
    return write_text(out + 5, text) ? 0 : 1;
}
