// The finale: two half-transparent logo copies converge over the parade's
// last frame, the picture cross-fades to the logo, and black rows close in.
// The output is screen_buffers[1]; screen_buffers[0] keeps the background.
#include "imaging/imaging.h"
#include "scenes/scenes.h"
#include "scenes/shared_state.h"

namespace qor {

int32_t crossfade_frames = FinaleProgress{}.crossfade_frames;

void scene_36() {
    converge_overlay(screen_buffers[1], screen_buffers[5], screen_buffers[0]);
    scene_host.present(screen_buffers[1]);
}

// Ten cross-fade steps on the first ten frames; later frames show the last.
void scene_37() {
    if (crossfade_frames < 10)
        crossfade_screen(screen_buffers[1], screen_buffers[5], screen_buffers[0]);
    scene_host.present(screen_buffers[1]);
    ++crossfade_frames;
}

void scene_38() {
    close_screen(screen_buffers[1], screen_buffers[4]);
    scene_host.present(screen_buffers[1]);
}

} // namespace qor
