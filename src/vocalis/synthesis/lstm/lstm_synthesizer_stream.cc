#include "vocalis/synthesis/lstm/lstm_synthesizer_stream.h"

#include "vocalis/engine/utterance/specification_helper.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/lexicon/features/data/frame_inputs.h"

namespace speech::tts {
namespace {

constexpr Specification::Type kSpecificationType = Specification::PARAMETRIC_SYNTHESIS;

}  // namespace

sarno::Res LstmSynthesizerStream::InitResources(const ResourceReferenceParams& references) {
  sarno::ResourceManager* manager = resource_manager();
  RETURN_IF_FAILED(
      manager->GetResource(references.add_specification_ref(), &add_specification_resource_));
  RETURN_IF_FAILED(manager->GetResource(references.lstm_dur_model_ref(), &lstm_dur_resource_));
  RETURN_IF_FAILED(
      manager->GetResource(references.lstm_speech_model_ref(), &lstm_speech_resource_));
  // An engine that cannot be made stays null, and fails each buffered utterance as it starts.
  dur_net_ = lstm_dur_resource_->algo()->CreateEngine();
  speech_net_ = lstm_speech_resource_->algo()->CreateEngine();
  frames_per_step_ = lstm_speech_resource_->algo()->frames_per_output();
  frame_utils_ =
      std::make_unique<ParametricSynthesisUtils>(lstm_dur_resource_->frame_config().frame_shift());
  return VocodingStream::InitResources(references);
}

bool LstmSynthesizerStream::InitializeBuffered() {
  REQUIRE_AS(VocodingStream::InitializeBuffered(), "VocodingStream::InitializeBuffered()");
  if (!add_specification_resource_->algo().AddSpecificationStream(output_.get(), kSpecificationType,
                                                                  false)) {
    return false;
  }
  num_specs_ = SpecificationHelper(*output_, kSpecificationType).Size();
  dur_index_ = 0;
  spec_index_ = -1;
  frame_counter_ = 0;
  spec_duration_ = 0;
  duration_remainder_ = 0;
  last_frame_ = false;
  // Frames left by an utterance that failed halfway are not this one's.
  frame_queue_.clear();
  if (dur_net_ == nullptr || speech_net_ == nullptr) return false;
  dur_net_->ResetState();
  speech_net_->ResetState();
  return true;
}

bool LstmSynthesizerStream::Run() {
  REQUIRE_AS(
      add_specification_resource_->algo().Run(output_.get(), kSpecificationType, false, false),
      "add_specification_resource_->algo()->Run( output_.get(), kSpecificationType, "
      "false , false )");
  REQUIRE_AS(lstm_dur_resource_->algo()->Predict(output_.get()),
             "lstm_dur_resource_->algo()->Run(output_.get())");
  REQUIRE_AS(lstm_speech_resource_->algo()->Predict(output_.get()),
             "lstm_speech_resource_->algo()->Run(output_.get())");
  REQUIRE_AS(algo_.Run(output_.get()), "algo_.Run(output_.get())");
  return true;
}

bool LstmSynthesizerStream::FillBuffer(bool* finished) {
  // The utterance is done once its last frame is predicted and every queued frame vocoded; the
  // chunk then holds what is left of the last frame's samples. Ending at the last prediction alone
  // would drop the frames still queued when a chunk filled up.
  *finished = buf_state_.CarryOver(last_frame_ && frame_queue_.empty());
  if (*finished) return true;

  std::vector<AcousticFrame> frames(frames_per_step_);
  AcousticFrame frame;
  while (true) {
    if (!frame_queue_.empty()) {
      frame = std::move(frame_queue_.front());
      frame_queue_.pop_front();
    } else if (!last_frame_) {
      REQUIRE_AS(PredictVocoderParams(output_.get(), &frames, &last_frame_),
                 "PredictVocoderParams(output_.get(), &frames, &last_frame_)");
      if (IsLastInGroup(frame_counter_ - 1, frames_per_step_)) {
        for (AcousticFrame& slot : frames) {
          frame_queue_.push_back(slot);
          slot.clear_vocoder_param();
        }
      }
      continue;
    }
    // Otherwise the last frame is predicted and the queue empty: the frame stays empty, and only
    // ends the chunk.

    std::vector<float> sample;
    if (frame.has_vocoder_param()) {
      REQUIRE_AS(SynthesizeWaveform(*output_, frame, &sample),
                 "SynthesizeWaveform(*output_, frame, &sample)");
    }
    // A frame as long as a chunk is refused (and logged) by AddSamples; it fails the chunk.
    const bool fits = sample.size() < static_cast<size_t>(audio_buffer_size_);
    const bool complete = buf_state_.AddSamples(sample, last_frame_ && frame_queue_.empty());
    if (!fits) return false;
    frame.Clear();
    if (complete) return true;
  }
}

bool LstmSynthesizerStream::PredictVocoderParams(Utterance* utterance,
                                                 std::vector<AcousticFrame>* frames,
                                                 bool* last_frame) {
  SpecificationHelper specifications(utterance, kSpecificationType);
  if (dur_index_ >= spec_duration_) {
    if (spec_index_ >= 0) specifications.GetMutable(spec_index_)->clear_feature_data();
    ++spec_index_;
    // An utterance without specifications would otherwise be read beyond its list.
    REQUIRE_LT(spec_index_, specifications.Size());
    REQUIRE_AS(add_specification_resource_->algo().CalculateFeatures(utterance, kSpecificationType,
                                                                     spec_index_),
               "add_specification_resource_->algo()->CalculateFeatures( utterance, "
               "kSpecificationType, spec_index_)");
    Specification* spec = specifications.GetMutable(spec_index_);
    REQUIRE_AS(lstm_dur_resource_->algo()->PredictDuration(dur_net_.get(), utterance, spec),
               "lstm_dur_resource_->algo()->RunOneStep(dur_net_.get(), utterance, spec)");
    spec_duration_ = frame_utils_->NumFramesForDuration(spec->durations(0), &duration_remainder_);
    dur_index_ = 0;
  }
  const Specification& spec = specifications.Get(spec_index_);

  const int slot = frame_counter_ % frames_per_step_;
  (*frames)[slot].mutable_links()->set_parent(spec_index_);
  if (IsLastInGroup(frame_counter_, frames_per_step_)) {
    const float duration_in_seconds = spec_index_ == 0 ? kEdgeDurationSeconds : spec.durations(0);
    REQUIRE_AS(
        lstm_speech_resource_->algo()->PredictSpeechParams(
            spec, dur_index_, spec_duration_, duration_in_seconds, speech_net_.get(), frames),
        "lstm_speech_resource_->algo()->RunOneStep( *spec, dur_index_, spec_duration_, "
        "duration_in_seconds, speech_net_.get(), frames)");
  }
  *last_frame = spec_index_ >= num_specs_ - 1 && dur_index_ >= spec_duration_ - 1;
  ++dur_index_;
  ++frame_counter_;
  return true;
}

bool LstmSynthesizerStream::SynthesizeWaveform(const Utterance& utterance,
                                               const AcousticFrame& frame,
                                               std::vector<float>* sample) {
  REQUIRE_AS(
      algo_.RunOneFrame(utterance, frame.vocoder_param(), frame_index_, GetParent(frame), sample),
      "algo_.RunOneFrame(utterance, frame.vocoder_param(), frame_index_, "
      "GetParent(frame), sample)");
  ++frame_index_;
  return true;
}

int LstmSynthesizerStream::GetParent(const AcousticFrame& frame) {
  return frame.links().has_parent() ? frame.links().parent() : -1;
}

REGISTER_CLASS(LstmSynthesizerStream);

}  // namespace speech::tts
