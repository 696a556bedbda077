// The preview's three programs, in GLSL ES 1.00. All write premultiplied alpha.
#pragma once

#include "pictor/preview/gl_objects.h"

namespace kelvra_editing_mobile {

// The edited photo. It follows the render chain (editor/render/render_chain.h) to within a few
// levels.
extern const ProgramSource kPhotoProgram;

// The crop tool's overlay: the shade outside the crop, its border, its corners and its grid.
extern const ProgramSource kCropFrameProgram;

// One frame of the sprite, which is a row of eight.
extern const ProgramSource kEasterEggProgram;

}  // namespace kelvra_editing_mobile
