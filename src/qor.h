// qor engine: everything a program or test needs, in namespace qor.
//
// Pictures are ScreenBuffers (320 x 200 words 0x00RRGGBB, row 0 at the top)
// or TextureMaps (256 x 256 words), passed as pointers to their first word;
// depth buffers are 320 x 200 signed 16.16 words.
#pragma once

#include "assets/assets.h"
#include "core/data_file.h"
#include "core/random.h"
#include "core/types.h"
#include "imaging/imaging.h"
#include "render3d/render3d.h"
#include "render3d/vecmath.h"
#include "scenes/scenes.h"
#include "shell/demo_state.h"
#include "shell/platform.h"
#include "shell/seek.h"
#include "shell/shell.h"
#include "timeline/timeline.h"
#include "platform/headless/headless.h"
