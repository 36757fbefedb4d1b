// A program as a new user of the library writes it: only src/qor.h, linked
// against libqor_core.a alone (no platform, no test framework). It uses the
// finale's progress word and effect, the frame hash, and the demo on the
// engine's default platform, the headless null driver, run from the build
// folder where the generated data/ lives: the loading picture and the first
// frame, then the window is destroyed as by the system.
#include "qor.h"

#include <cstdio>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "core_alone: %s\n", what);
    ++failures;
}

} // namespace

int main() {
    // Offset 2: column 100 is blended first with overlay column 102, then
    // with overlay column 98: (200,0,0) -> (100,0,100) -> (50,100,50).
    std::vector<uint32_t> src(qor::SCREEN_WORDS, 0xC80000), overlay(qor::SCREEN_WORDS, 0),
        dst(qor::SCREEN_WORDS);
    overlay[5 * 320 + 98] = 0x00C800;
    overlay[5 * 320 + 102] = 0x0000C8;
    qor::converge_offset = 2;
    qor::converge_overlay(dst.data(), overlay.data(), src.data());
    check(dst[5 * 320 + 100] == 0x326432, "converge_overlay: column 100 of row 5");
    check(qor::converge_offset == -2, "converge_overlay: the offset steps by -4");

    check(qor::frame_hash(src.data()) != qor::frame_hash(dst.data()),
          "frame_hash: two different frames, one hash");

    check(qor::platform == &qor::headless_platform, "the default platform");
    qor::HeadlessConfig config;
    config.destroy_after_presents = 2;
    qor::headless_configure(config);
    check(qor::run_program(nullptr, 1) == 0, "run_program on the headless platform");
    check(qor::headless_record().presents == 2, "the loading picture and one frame presented");
    check(qor::screen_buffers[0] == nullptr, "run_program left its buffers allocated");

    if (failures == 0) std::puts("core_alone: ok");
    return failures == 0 ? 0 : 1;
}
