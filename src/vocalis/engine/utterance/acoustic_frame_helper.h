// A view of the frames of one output of parametric synthesis. The utterance must outlive it.
#pragma once

#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

class AcousticFrameHelper {
 public:
  using AcousticFrame = ParametricSynthesisOutput::AcousticFrame;
  using VocoderParam = AcousticFrame::VocoderParam;

  // Both are fatal unless the output exists. The first only reads, and may not be asked for
  // anything mutable.
  AcousticFrameHelper(const Utterance& utterance, int output_index);
  AcousticFrameHelper(Utterance* utterance, int output_index);

  int NumFrames() const { return output_->frame_size(); }
  const AcousticFrame& GetFrame(int index) const { return output_->frame(index); }
  const VocoderParam& GetVocoderParam(int index) const { return GetFrame(index).vocoder_param(); }

  VocoderParam* GetMutableVocoderParam(int index) {
    return mutable_output_->mutable_frame(index)->mutable_vocoder_param();
  }

  void Reserve(int count) { mutable_output_->mutable_frame()->Reserve(count); }

  // Adds a frame that has only its `own_index`, and the parent if one is given.
  AcousticFrame* AppendFrame();
  AcousticFrame* AppendFrame(int parent);

 private:
  const int output_index_;  // Of the output in `parametric_synthesis_data`.
  ParametricSynthesisOutput* mutable_output_ = nullptr;
  const ParametricSynthesisOutput* output_ = nullptr;
};

}  // namespace speech::tts
