// qor engine: the engine and the demo (imaging, assets, render3d, the
// timeline, the scenes and the shell), in namespace qor, all of it in
// qor_core. No system platform: each has its own library and header. The
// engine carries only its null driver, the headless platform, and runs on
// it until a program picks another.
//
// Pictures are ScreenBuffers (320 x 200 words 0x00RRGGBB, row 0 at the top)
// or TextureMaps (256 x 256 words), passed as pointers to their first word;
// depth buffers are 320 x 200 signed 16.16 words.
#pragma once

#include "assets/assets.h"
#include "core/data_file.h"
#include "core/frame_hash.h"
#include "core/random.h"
#include "core/types.h"
#include "imaging/imaging.h"
#include "render3d/render3d.h"
#include "render3d/vecmath.h"
#include "scenes/scenes.h"
#include "scenes/shared_state.h"
#include "shell/demo_state.h"
#include "shell/headless.h"
#include "shell/platform.h"
#include "shell/player.h"
#include "shell/seek.h"
#include "shell/shell.h"
#include "timeline/timeline.h"
