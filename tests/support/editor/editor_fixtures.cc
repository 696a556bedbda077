#include "tests/support/editor/editor_fixtures.h"

#include "pictor/editor/shared_assets.h"
#include "pictor/image/buffer_util.h"

namespace kelvra_editing_mobile {

using kelvra_editing_filters::EditList;
using samples::RgbaImage;

buffer_t BufferOf(const RgbaImage& image) {
  return pictor::MakeBufferT(image.pixels.data(), {image.width, image.height, 4}, {2, 0, 1});
}

RgbaImage ToRgba(const buffer_t& image) {
  RgbaImage rgba = {image.extent[0], image.extent[1]};
  rgba.pixels.assign(size_t{4} * rgba.width * rgba.height, 255);
  buffer_t colors = BufferOf(rgba);
  colors.extent[2] = 3;
  pictor::CopyBufferContents(image, &colors);
  return rgba;
}

void InstallSampleAssets() {
  auto looks = std::make_unique<LookDefinitions>();
  for (int i = 0; i < samples::kLookCount; ++i) {
    const RgbaImage rgba = samples::LookTable(i);
    buffer_t colors = BufferOf(rgba);
    colors.extent[2] = 3;
    auto table = std::make_unique<pictor::PixelBytes>(pictor::PixelBytes::kChunky);
    CHECK(table->InitFromBuffer(colors));
    looks->push_back({std::move(table), i, {"look " + std::to_string(i)}});
  }
  CHECK(SetLooks(std::move(looks)));
  SetAwbModel(samples::ImpulseAwbModel());
  SetFaceModuleData(std::make_unique<pictor::FaceModuleData>());
}

EditList ListWithoutFaces() {
  EditList list;
  list.mutable_edit_list_data()->mutable_face_data();
  return list;
}

bool OpenPhoto(EditProcessor* processor, const RgbaImage& photo, const EditList& list) {
  if (!processor->InitializeImage(BufferOf(photo))) return false;
  processor->SetAnyFaceRotation(true);
  return processor->SetEditList(list) && processor->ComputeEditingData();
}

RgbaImage Render(EditProcessor* processor, const PipelineParams& params) {
  processor->SetPipelineParams(params);
  EditProcessor::Image result;
  return processor->RunPipeline(&result) ? ToRgba(result->buffer()) : RgbaImage();
}

pictor::CompactFaceParams FaceAt(int left, int top, int right, int bottom, int image_width,
                                 int image_height) {
  pictor::CompactFaceParams face;
  face.set_image_width(image_width);
  face.set_image_height(image_height);
  auto* box = face.mutable_detection_bounding_box();
  box->mutable_top_left()->set_x(left);
  box->mutable_top_left()->set_y(top);
  box->mutable_bottom_right()->set_x(right);
  box->mutable_bottom_right()->set_y(bottom);
  return face;
}

}  // namespace kelvra_editing_mobile
