// Edit lists of both generations, written by the editor's own conversions from a few sets of
// slider values, each saying that the photo has no faces.
#include <filesystem>
#include <fstream>
#include <string>

#include "pictor/editor/edit_list/edit_list_conversion.h"
#include "tests/support/editor/editor_fixtures.h"

namespace kelvra_editing_mobile {
namespace {

constexpr float kWidth = 32;
constexpr float kHeight = 24;

bool Write(const std::filesystem::path& path, EditList list) {
  list.mutable_edit_list_data()->mutable_face_data();
  std::ofstream file(path, std::ios::binary);
  return list.SerializeToOstream(&file) && file.flush().good();
}

PipelineParams Edited(int variant) {
  PipelineParams params;
  params.lightStrength = 0.3f * variant - 0.4f;
  params.colorStrength = 0.5f - 0.2f * variant;
  params.popStrength = 0.25f * variant;
  params.vignetteStrength = variant % 2 ? -0.5f : 0.4f;
  params.look = variant * 4;
  params.straightenAngle = 0.05f * variant;
  params.rotateAngle = variant * 1.5707964f;
  params.cropLeft = 0.1f * variant;
  params.cropBottom = 1 - 0.05f * variant;
  params.exposure = 0.2f * variant;
  params.contrast = -0.3f;
  params.highlights = 0.4f;
  params.shadows = -0.2f * variant;
  params.blackPoint = 0.1f;
  params.saturation = 0.6f - 0.3f * variant;
  params.temperature = -0.25f;
  params.tint = 0.15f * variant;
  params.saturationSkinTone = 0.2f;
  params.saturationDeepBlue = -0.4f;
  return params;
}

}  // namespace
}  // namespace kelvra_editing_mobile

int main(int argc, char** argv) {
  using namespace kelvra_editing_mobile;
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  bool written = Write(folder / "no_edits", EditList());
  for (int variant = 0; variant < 4; ++variant) {
    const PipelineParams params = Edited(variant);
    EditList first;
    ConvertPipelineParamsToEditList(PipelineParams(), params, kWidth, kHeight, false, &first);
    written &= Write(folder / ("first_" + std::to_string(variant)), first);
    EditList second;
    ConvertPipelineParamsToConsumerEditingV2Protos(params, kWidth, kHeight, &second);
    written &= Write(folder / ("second_" + std::to_string(variant)), second);
  }
  return written ? 0 : 1;
}
