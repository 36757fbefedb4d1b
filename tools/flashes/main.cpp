// qor_flashes: measures the whole demo as its 60 fps video shows it for
// photosensitive flashes (flash_meter.h) and prints the result: a line per
// rule with the most flashes in any second and where that second ends, then
// a statement for the release's texts. Exit status 0 when both rules hold,
// 1 when either fails, 2 on a usage error. Runs where data/ is.
//   qor_flashes
#include "flash_meter.h"

#include "platform/capture/capture.h"
#include "qor.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

using namespace qor;
using namespace qor::flashes;

// Runs the demo through capture_demo and turns the pictures it delivers into a constant-rate
// sequence, repeating the held picture until the next one is due. Every repeat goes to the flash
// meter, and the scene_index noted with the picture goes to a parallel list, so a result's frame
// number leads back to a timeline entry. Once the capture ends, the last picture is held to the
// planned length, and the two results become the printed text and the exit status.
constexpr int32_t FPS = 60;

struct Measured {
    FlashMeter meter;
    // Grows by one with each frame metered, so a result's end_frame indexes it directly.
    std::vector<int32_t> entry; // per video frame: the timeline entry shown
    int64_t frames = 0;
};

// "2.5" for 5 transitions.
std::string flashes_text(int32_t transitions) {
    std::string t = std::to_string(transitions / 2);
    if (transitions % 2) t += ".5";
    return t;
}

std::string where_text(const Measured& m, const RuleResult& r) {
    if (r.end_frame < 0) return "";
    char text[96];
    // The second includes its end frame: end 130 gives start 71, printed as 0:01.18. Ends before
    // frame 59 clamp to 0. The entry printed is the one shown at the end frame.
    const int64_t start = std::max<int64_t>(0, r.end_frame - FPS + 1);
    std::snprintf(text, sizeof text,
                  " in the second from %" PRId64 ":%05.2f (frame %" PRId64 ", timeline entry %d)",
                  start / FPS / 60, double(start % (FPS * 60)) / FPS, start,
                  m.entry[size_t(r.end_frame)]);
    return text;
}

std::string rule_text(const Measured& m, const char* rule, const RuleResult& r) {
    if (r.transitions == 0) return std::string(rule) + ": no flashes";
    return std::string(rule) + ": at most " + flashes_text(r.transitions) + " in any second (" +
           std::to_string(r.transitions) + " opposing changes" + where_text(m, r) + ")";
}

} // namespace

int main(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: qor_flashes (in the folder that holds data/)\n");
        return 2;
    }
    Measured m;
    flash_meter_start(&m.meter, screen_width, screen_height, FPS);
    CaptureSettings settings;
    settings.video_fps = FPS;
    std::vector<uint32_t> shown;
    int32_t shown_entry = -1;
    // due is exclusive: with 10 frames sent and due 12, frames 10 and 11 get the held picture. If
    // due is not past m.frames nothing is sent, so a picture replaced before its frame comes up is
    // not measured.
    const auto send_until = [&](int64_t due) {
        for (; m.frames < due; ++m.frames) {
            flash_meter_add(&m.meter, shown.data());
            m.entry.push_back(shown_entry);
        }
    };
    const CapturePicture picture = [&](const uint32_t* pixels, int64_t time) {
        // The old picture has to be sent before it is overwritten. On the first call there is
        // none, so the first picture also covers the frames from 0 on.
        if (!shown.empty()) send_until(frames_before(time, FPS, 1000 * settings.demo_fps));
        shown.assign(pixels, pixels + SCREEN_WORDS);
        shown_entry = scene_index;
        return true;
    };
    const CapturePlan plan = capture_demo(settings, &picture);
    // With no picture held, send_until would pass the meter an empty vector's data.
    if (plan.status != 0 || shown.empty()) {
        std::fprintf(stderr, "qor_flashes: the demo did not run (status %d)\n", plan.status);
        return 1;
    }
    // No later picture arrives to flush the last one, so it is sent here.
    send_until(plan.frames);

    const RuleResult& general = m.meter.general_result;
    const RuleResult& red = m.meter.red_result;
    const bool pass = within_limit(general) && within_limit(red);
    std::printf("frames: %" PRId64 " at %d fps\n", m.frames, FPS);
    std::printf("%s\n%s\n", rule_text(m, "general flashes", general).c_str(),
                rule_text(m, "red flashes", red).c_str());
    std::printf("result: %s\n", pass ? "pass" : "FAIL");
    std::printf("statement: Measured on every frame of the %d fps video by the general and red "
                "flash rules of WCAG 2.3.1 (opposing changes of the light of a quarter of the "
                "picture): %s; %s. %s\n",
                FPS, rule_text(m, "general flashes", general).c_str(),
                rule_text(m, "red flashes", red).c_str(),
                pass ? "The demo stays within the limit of three flashes in any second; it does "
                       "have fast fades and bright strobes."
                     : "The demo exceeds the limit of three flashes in any second: viewers "
                       "sensitive to flashing light should not watch it.");
    return pass ? 0 : 1;
}
