// Edit lists of both generations as the application hands them over with a photo: parsed,
// classified and converted when the photo opens, rendered, then written back in both generations.
#include <cstddef>
#include <cstdint>

#include "pictor/editor/edit_list/edit_list_conversion.h"
#include "pictor/editor/edit_processor.h"
#include "tests/support/editor/editor_fixtures.h"

namespace kelvra_editing_mobile {
namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 24;

void WriteBack(const EditList& list) {
  PipelineParams estimated;
  PipelineParams current;
  if (!ConvertEditListToPipelineParams(list, kWidth, kHeight, &estimated, &current)) return;
  EditList first;
  ConvertPipelineParamsToEditList(estimated, current, kWidth, kHeight, false, &first);
  EditList second;
  ConvertPipelineParamsToConsumerEditingV2Protos(current, kWidth, kHeight, &second);
}

void Edit(const EditList& list) {
  static const samples::RgbaImage photo = [] {
    InstallSampleAssets();
    return samples::LandscapePhoto(kWidth, kHeight);
  }();
  EditProcessor processor;
  if (!processor.InitializeImage(BufferOf(photo))) return;
  processor.SetAnyFaceRotation(true);
  if (!processor.SetEditList(list) || !processor.ComputeEditingData()) return;
  EditProcessor::Image result;
  processor.RunPipeline(&result);
  EditList written;
  processor.GetEditList(&written, /*skip_noop_filters=*/false);
}

}  // namespace
}  // namespace kelvra_editing_mobile

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelvra_editing_mobile::EditList list;
  if (!list.ParseFromArray(data, static_cast<int>(size))) return 0;
  kelvra_editing_mobile::WriteBack(list);
  kelvra_editing_mobile::Edit(list);
  return 0;
}
