#include "vocalis/engine/utterance/acoustic_frame_helper.h"

#include "base/logging.h"
#include "vocalis/engine/utterance/links.h"

namespace speech::tts {
namespace {

const ParametricSynthesisOutput* FindOutput(const Utterance* utterance, int output_index) {
  LOG_IF(FATAL, utterance == nullptr) << "utterance is NULL.";
  const auto& outputs = utterance->parametric_synthesis_data().output();
  LOG_IF(FATAL, !IsIndexOf(outputs, output_index))
      << "output_index " << output_index << " out of range.";
  return &outputs[output_index];
}

}  // namespace

AcousticFrameHelper::AcousticFrameHelper(const Utterance& utterance, int output_index)
    : output_index_(output_index), output_(FindOutput(&utterance, output_index_)) {}

AcousticFrameHelper::AcousticFrameHelper(Utterance* utterance, int output_index)
    : output_index_(output_index), output_(FindOutput(utterance, output_index_)) {
  mutable_output_ = utterance->mutable_parametric_synthesis_data()->mutable_output(output_index_);
}

AcousticFrameHelper::AcousticFrame* AcousticFrameHelper::AppendFrame() {
  return AppendWithOwnIndex(mutable_output_->mutable_frame());
}

AcousticFrameHelper::AcousticFrame* AcousticFrameHelper::AppendFrame(int parent) {
  AcousticFrame* frame = AppendFrame();
  SetParent(frame, parent);
  return frame;
}

}  // namespace speech::tts
