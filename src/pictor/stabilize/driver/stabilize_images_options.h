// Presets of the stabiliser's options. Code fills the options; they are never read from a file.
#pragma once

#include "pictor/stabilize/schemas/stabilize_images.pb.h"

namespace video::stabilization {

enum StabilizeImagesPresetType {
  kGeneralPreset = 2,    // General stabilisation of longer footage.
  kShortClipPreset = 3,  // Short bursts: frame selection and loop closing.
};

// Overwrites the fields that the preset sets and leaves the others. Other types change nothing.
void StabilizeImagesPreset(int type, StabilizeImagesOptions* options);

}  // namespace video::stabilization

namespace video::stabilization {

// The options with which the application stabilises its bursts: the short-clip preset, keeping
// every frame unless `use_frame_selection`, on RGBA frames. It is handed the two switches of the
// application's context that it reads, not the context itself, so that the options need nothing
// of the JNI layer; the options come out the same.
void StabilizeImagesJniOptions(bool use_frame_selection, bool debug_mode,
                               StabilizeImagesOptions* options);

}  // namespace video::stabilization
