#include "vocalis/synthesis/vocoder/vocoding/vocoding_stream.h"

#include <cmath>

#include "base/logging.h"
#include "vocalis/engine/utterance/audio_buffers.h"
#include "vocalis/framework/log/require.h"

namespace speech::tts {

sarno::Res VocodingStream::InitResources(const ResourceReferenceParams& references) {
  const SessionParams& session = session_params();
  session_id_ = session.session_id();
  buffered_mode_ = session.buffered_mode();
  audio_buffer_size_ = session.audio_buffer_size();
  output_sample_rate_ = session.output_sample_rate();
  // The session's figures come from the caller: a chunk size of 0 or less would never fill, and a
  // negative or non-finite rate would reach the vocoder as a rate it cannot leave unset.
  if (buffered_mode_ && !IsValidAudioBufferSize(audio_buffer_size_)) {
    return sarno::Res(sarno::kStatusInvalidParams, "Invalid audio buffer size");
  }
  // 0 keeps the voice's own rate.
  if (!(std::isfinite(output_sample_rate_) && output_sample_rate_ >= 0)) {
    return sarno::Res(sarno::kStatusInvalidParams, "Invalid output sample rate");
  }
  return resource_manager()->GetResource(references.vocoding_ref(), &vocoding_data_);
}

bool VocodingStream::ShouldBypass(const Utterance& utterance) {
  return utterance.has_statistical_concatenative_data() &&
         utterance.statistical_concatenative_data().has_in_domain() &&
         utterance.statistical_concatenative_data().in_domain();
}

std::unique_ptr<Utterance> VocodingStream::FirstChunk() {
  output_ = std::make_unique<Utterance>(utterance_);
  if (!algo_.Init(vocoding_data_, output_sample_rate_)) {
    LOG(ERROR) << "Error occurred during vocoder initialization!";
    return nullptr;
  }
  if (buffered_mode_) {
    if (!InitializeBuffered()) {
      LOG(ERROR) << "Failed trying to initialize buffered synthesis.";
      return nullptr;
    }
    return std::make_unique<Utterance>(*output_);
  }
  if (!Run()) {
    LOG(ERROR) << "Error: !(Run())";
    LOG(ERROR) << "Failed trying to do non-buffered synthesis.";
    return nullptr;
  }
  output_->mutable_streaming_info()->set_state(StreamingInfo::STATE_COMPLETED);
  return std::move(output_);
}

bool VocodingStream::InitializeBuffered() {
  if (audio_buffer_ == nullptr) audio_buffer_ = std::make_unique<int16_t[]>(audio_buffer_size_);
  REQUIRE_AS(buf_state_.Init(audio_buffer_size_, algo_.frame_period(), audio_buffer_.get()),
             "buf_state_.Init( audio_buffer_size_, algo_.frame_period(), audio_buffer_.get())");
  output_->mutable_streaming_info()->set_state(StreamingInfo::STATE_INITIAL);
  frame_index_ = 0;
  return true;
}

bool VocodingStream::Run() { return algo_.Run(output_.get()); }

bool VocodingStream::FillBuffer(bool* finished) {
  const ParametricSynthesisData& data = output_->parametric_synthesis_data();
  const int n = data.output_size() > 0 ? data.output(0).frame_size() : 0;
  *finished = buf_state_.CarryOver(frame_index_ == n);
  if (*finished) return true;
  std::vector<float> sample;
  bool full = false;
  while (!full) {
    const VocoderParam& vocoder_param = data.output(0).frame(frame_index_).vocoder_param();
    REQUIRE_AS(algo_.RunOneFrame(*output_, vocoder_param, frame_index_, -1, &sample),
               "algo_.RunOneFrame( *output_, vocoder_param, frame_index_, -1, &sample)");
    // A frame as long as a chunk is refused (and logged) by AddSamples; it fails the chunk.
    const bool fits = sample.size() < static_cast<size_t>(audio_buffer_size_);
    full = buf_state_.AddSamples(sample, frame_index_ + 1 == n);
    if (!fits) return false;
    ++frame_index_;
  }
  return true;
}

std::unique_ptr<Utterance> VocodingStream::NextChunk() {
  bool finished = false;
  // A chunk asked for before an utterance was started, or after one was given up whole, has no
  // frames to read.
  if (output_ == nullptr || !FillBuffer(&finished)) {
    if (output_ != nullptr) LOG(ERROR) << "Error: !(FillBuffer(&finished))";
    LOG(ERROR) << "Failed trying to do buffered synthesis.";
    return nullptr;
  }
  output_->mutable_streaming_info()->set_state(finished ? StreamingInfo::STATE_COMPLETED
                                                        : StreamingInfo::STATE_IN_PROGRESS);
  FillAudioBuffer(audio_buffer_.get(), buf_state_.filled(), algo_.output_sample_rate(),
                  output_->mutable_audio());
  auto chunk = std::make_unique<Utterance>();
  *chunk->mutable_streaming_info() = output_->streaming_info();
  chunk->mutable_audio()->Swap(output_->mutable_audio());
  output_->clear_audio();
  return chunk;
}

REGISTER_CLASS(VocodingStream);

}  // namespace speech::tts
