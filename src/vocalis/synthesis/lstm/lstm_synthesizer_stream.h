// The pipeline stage "LstmSynthesizerStream", the synthesis of LSTM voices. It predicts what the
// vocoding stage would otherwise read from the utterance: each parametric specification's features
// and duration, then the vocoder parameters of its frames, a block of frames_per_step_ at a time.
//
// In buffered sessions it does so as the audio is asked for: a chunk is made from the frames
// predicted for it, so the first audio comes after the first specification, whatever the length
// of the sentence. The networks' recurrent state then runs across the whole utterance in this
// stage's own engines. Otherwise the whole utterance is predicted and vocoded at once.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "vocalis/lexicon/specification/add_specification_resource.h"
#include "vocalis/network/predictors/lstm_model_resource.h"
#include "vocalis/synthesis/vocoder/vocoding/vocoding_stream.h"

namespace speech::tts {

class LstmSynthesizerStream : public VocodingStream {
 protected:
  // Engines that cannot be made over the models' networks do not fail it: every utterance then
  // fails as it starts.
  sarno::Res InitResources(const ResourceReferenceParams& references) override;
  bool InitializeBuffered() override;
  bool Run() override;
  bool FillBuffer(bool* finished) override;

 private:
  // Predicts the next frame of `utterance` into its slot of `frames`; with the last slot of a
  // block, the vocoder parameters of the whole block. `last_frame` tells whether it was the
  // utterance's last.
  bool PredictVocoderParams(Utterance* utterance, std::vector<AcousticFrame>* frames,
                            bool* last_frame);

  bool SynthesizeWaveform(const Utterance& utterance, const AcousticFrame& frame,
                          std::vector<float>* sample);

  // The specification of the frame, or -1.
  static int GetParent(const AcousticFrame& frame);

  const AddSpecificationResource* add_specification_resource_ = nullptr;
  const LstmDurationModel* lstm_dur_resource_ = nullptr;
  const LstmSpeechModel* lstm_speech_resource_ = nullptr;
  std::unique_ptr<tav::InferenceRunner> dur_net_;
  std::unique_ptr<tav::InferenceRunner> speech_net_;
  std::unique_ptr<ParametricSynthesisUtils> frame_utils_;

  // Where the prediction stands in the utterance.
  int dur_index_ = 0;      // The next frame of the current specification.
  int spec_index_ = -1;    // The current specification; -1 before the first.
  int frame_counter_ = 0;  // Frames predicted so far.
  int spec_duration_ = 0;  // Frames of the current specification.
  int num_specs_ = 0;
  float duration_remainder_ = 0;  // Seconds that rounding to frames has left over.
  bool last_frame_ = false;       // The utterance's last frame is predicted.

  int frames_per_step_ = 1;
  std::deque<AcousticFrame> frame_queue_;  // Predicted, not yet vocoded, oldest first.
};

}  // namespace speech::tts
