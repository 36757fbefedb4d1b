// What the scenes share from one timeline entry to the next: the screen,
// depth and texture buffers, the two meshes and the animation state, and
// what the scenes need of the program that runs them.
//
// The buffers and meshes are created once by create_shared_state (the
// shell's start-up) and released by release_shared_state; after that only
// set-up entries replace scene_mesh's arrays (reload_scene_mesh).
#pragma once

#include "core/types.h"

#include <cstdint>

namespace qor {

extern uint32_t* screen_buffers[6]; // ScreenBuffers; [0] is the composition buffer
extern int32_t* depth_buffer;       // 320 x 200 signed 16.16 depths
extern uint32_t* scene_texture;     // TextureMap of the scene's meshes
extern uint32_t* chrome_texture;    // TextureMap, loaded once
extern Mesh scene_mesh;
extern Mesh second_mesh;

// Animation state kept from one timeline entry to the next, and its values at
// program start.
struct AnimationState {
    int32_t page = 0;
    int32_t other_page = 1;
    int32_t anim_counter = 1;
    float phase_a = 0.0f, phase_b = 0.0f, phase_c = 0.0f;
    float drift = 1.0f;
};
extern int32_t page;       // 0 or 1: buffer of a pair drawn this frame
extern int32_t other_page; // always 1 - page at frame boundaries
extern int32_t anim_counter;
extern float phase_a, phase_b, phase_c; // radians
extern float drift;

// The start-up meshes (tore02 at 1.4, m_01 at 0.5, with normals), the six
// screen buffers, the depth buffer and the two texture maps (bluetex,
// chrome); buffers 0 and 1 black, 2 and 3 the opening's parent1 and intro2.
// Throws DataError naming a file that cannot be read; what was made before
// stays for release_shared_state.
void create_shared_state();
// Releases whatever exists; safe after a create_shared_state that stopped
// half-way, and twice.
void release_shared_state();

// What the scenes need of the program around them, filled in by the shell:
// presenting a finished frame and pausing. The scenes call nothing above
// their own level except through it.
struct SceneHost {
    void (*present)(const uint32_t* screen); // shows a ScreenBuffer, once per frame drawn
    void (*pause_ms)(uint32_t milliseconds); // the strobe's pauses
};
extern const SceneHost scene_host;

} // namespace qor
