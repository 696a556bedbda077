// What the tests and benchmarks of the editor and its preview share.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/editor/edit_processor.h"
#include "samples/pictor/editor/editor_samples.h"

namespace kelvra_editing_mobile {

buffer_t BufferOf(const samples::RgbaImage& image);

// The colours of an image of any layout, as opaque RGBA.
samples::RgbaImage ToRgba(const buffer_t& image);

// Sets the sample looks and white-balance model, and an empty face module.
void InstallSampleAssets();

// An edit list that says that the photo has no faces, so that none are looked for.
kelvra_editing_filters::EditList ListWithoutFaces();

// Takes the processor as far as the application does before the user edits. False if a step fails.
bool OpenPhoto(EditProcessor* processor, const samples::RgbaImage& photo,
               const kelvra_editing_filters::EditList& list = ListWithoutFaces());

// Empty when the render fails.
samples::RgbaImage Render(EditProcessor* processor, const PipelineParams& params);

// A face in an image of the given size, with the detector's box.
pictor::CompactFaceParams FaceAt(int left, int top, int right, int bottom, int image_width,
                                 int image_height);

}  // namespace kelvra_editing_mobile
