// The headless run's frame hashes, the reference the web page's frames are
// held to: one line "SEQ ENTRY HASH" per presented frame at 60 fps, SEQ from
// 0 (the loading picture), ENTRY the timeline entry running, HASH the FNV-1a
// 64 of the frame (frame_hash) in 16 hex digits. Run where data/ is.
#include "qor.h"

#include <cinttypes>
#include <cstdio>

int main() {
    qor::HeadlessConfig config;
    config.fps = 60;
    int64_t seq = 0;
    config.frame_sink = [&](const uint32_t* pixels, int32_t, int32_t) {
        std::printf("%" PRId64 " %d %016" PRIx64 "\n", seq++, qor::scene_index,
                    qor::frame_hash(pixels));
    };
    qor::headless_configure(config);
    qor::platform = &qor::headless_platform;
    return qor::run_program(nullptr, 1);
}
