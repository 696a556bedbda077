#include "vocalis/synthesis/hybrid/wave_generation_stream.h"

#include "vocalis/engine/stages/events.h"
#include "vocalis/engine/utterance/audio_buffers.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/resources/resource_manager.h"
#include "vocalis/framework/streams/message.h"
#include "vocalis/schemas/controller/session_params.pb.h"
#include "vocalis/schemas/pipeline/params.pb.h"
#include "vocalis/schemas/resources/fenra1_wavegen_resource_params.pb.h"
#include "vocalis/synthesis/hybrid/hybrid_synthesizer_stream.h"
#include "vocalis/synthesis/unit_selection/dsp/spectral_smoother.h"

namespace speech::tts {
namespace {

sarno::Res Failure(const char* message) {
  return sarno::Res(sarno::kStatusProcessingFailed, message);
}

// Lends the event's linguistic utterance to the request for one call: the event keeps owning it.
class LentUtterance {
 public:
  LentUtterance(fenra::SynthesisRequest* request, fenra::LinguisticUtterance* utterance)
      : request_(request) {
    request_->utterance.reset(utterance);
  }
  ~LentUtterance() { request_->utterance.release(); }
  LentUtterance(const LentUtterance&) = delete;
  LentUtterance& operator=(const LentUtterance&) = delete;

 private:
  fenra::SynthesisRequest* request_;
};

}  // namespace

sarno::Res Fenra1WaveGenStream::Init(const sarno::Params& params) {
  const Fenra1WaveGenResourceParams& references =
      params.GetExtension(Fenra1WaveGenResourceParams::id);
  sarno::ResourceManager* manager = resource_manager();
  if (manager == nullptr) return sarno::Res(sarno::kStatusInvalidArgument, "No resource manager");
  RETURN_IF_FAILED(manager->GetResource(references.treemap_config_ref(), &treemap_config_));
  RETURN_IF_FAILED(manager->GetResource(references.composite_audio_ref(), &composite_audio_));
  audio_collection_ = fenra::AudioCollection::OverComposite(composite_audio_->audio.get());
  const SessionParams& session = params.GetExtension(SessionParams::id);
  buffered_ = session.buffered_mode();
  buffer_size_ = session.audio_buffer_size();
  if (buffered_ && !IsValidAudioBufferSize(buffer_size_)) {
    return sarno::Res(sarno::kStatusInvalidParams, "Invalid audio buffer size");
  }
  time_pointing_ = buffered_ ? session.time_pointing() : true;
  diagnostics_ = session.generate_diagnostics();
  return sarno::Res();
}

int Fenra1WaveGenStream::SampleRate() const {
  if (composite_audio_ == nullptr || composite_audio_->audio == nullptr) {
    FENRA_LOG_ERROR("Failed to get sample rate. Invalid composite audio!");
    return -1;
  }
  return composite_audio_->audio->SampleRate();
}

sarno::Res Fenra1WaveGenStream::Read(sarno::MessagePtr* message) {
  if (buffered_ && buffered_state_ != nullptr) return NextChunk(message);
  sarno::MessagePtr input_message;
  RETURN_IF_FAILED(ReadSource(&input_message));
  const auto* input = sarno::UnwrapMessage<Fenra1ControllerEvent>(input_message);
  // An event made without its linguistic utterance carries nothing to play; it is dropped as a
  // message of another type is, rather than read through its null utterance.
  if (input == nullptr || input->utterance == nullptr) return sarno::Res();
  const fenra::Val* id = input->utterance->features().Find(kUtteranceIdFeature);
  utterance_id_ = id != nullptr ? id->AsInt() : -1;
  request_ = std::make_unique<fenra::SynthesisRequest>();
  generator_ = std::make_unique<fenra::GenerateUnitWave>(
      treemap_config_->config, audio_collection_.get(),
      fenra::PhonePropertiesOf(treemap_config_->attributes));
  if (buffered_) {
    utterance_ = input->utterance;
    return StartBuffered(*input, message);
  }
  const sarno::Res result = SynthesizeWhole(*input, message);
  request_.reset();
  generator_.reset();
  return result;
}

sarno::Res Fenra1WaveGenStream::SynthesizeWhole(const Fenra1ControllerEvent& input,
                                                sarno::MessagePtr* message) {
  {
    LentUtterance lent(request_.get(), input.utterance.get());
    if (!generator_->GenerateWhole(request_.get())) {
      return Failure("Error while generating waveform");
    }
  }
  if (request_->waveform == nullptr || request_->waveform->get() == nullptr) {
    return Failure("Waveform not generated");
  }
  std::unique_ptr<TtsControllerEvent> event =
      MakeControllerEvent(TTS_EVENT_AUDIO_FINISHED, utterance_id_);
  if (input.event != nullptr) *event->mutable_utterance() = input.event->utterance();
  if (!CopyDiagnostics(*input.utterance, diagnostics_, time_pointing_,
                       event->mutable_utterance())) {
    return Failure("Failed to copy diagnostics");
  }
  if (diagnostics_) FillRecordingNames(audio_collection_->resource(), event->mutable_utterance());
  const fenra::Waveform& waveform = *request_->waveform->get();
  FillAudioBufferFromWaveform(waveform.samples, waveform.sample_rate, event->mutable_audio());
  *message = sarno::WrapMessage(std::move(event));
  return sarno::Res();
}

sarno::Res Fenra1WaveGenStream::StartBuffered(const Fenra1ControllerEvent& input,
                                              sarno::MessagePtr* message) {
  buffered_state_ = std::make_unique<fenra::UnitSelectionSynthesisState>();
  if (samples_.empty()) samples_.resize(buffer_size_);
  std::unique_ptr<TtsControllerEvent> event =
      MakeControllerEvent(TTS_EVENT_PRONUNCIATIONS_READY, utterance_id_);
  if (input.event != nullptr) *event->mutable_utterance() = input.event->utterance();
  if (time_pointing_ || diagnostics_) {
    if (!CopyDiagnostics(*utterance_, diagnostics_, time_pointing_, event->mutable_utterance())) {
      return Failure("Failed to copy diagnostics");
    }
    if (diagnostics_) FillRecordingNames(audio_collection_->resource(), event->mutable_utterance());
    saved_utterance_ = input.event != nullptr ? input.event->utterance() : fenra::UtteranceP();
  }
  *message = sarno::WrapMessage(std::move(event));
  return sarno::Res();
}

sarno::Res Fenra1WaveGenStream::NextChunk(sarno::MessagePtr* message) {
  using State = fenra::UnitSelectionSynthesisState;
  int count = 0;
  if (buffered_state_->status != State::kFinished) {
    LentUtterance lent(request_.get(), utterance_.get());
    count = generator_->GenerateChunk(request_.get(), samples_.data(), buffer_size_,
                                      buffered_state_.get());
  }
  if (buffered_state_->status == State::kFailed) {
    // A failed state yields nothing more; kept, it would fail every later read and the stream
    // would never take its next utterance.
    buffered_state_.reset();
    return Failure("Buffered synthesis failed");
  }
  const bool finished = buffered_state_->status == State::kFinished;
  std::unique_ptr<TtsControllerEvent> event = MakeControllerEvent(
      finished ? TTS_EVENT_AUDIO_FINISHED : TTS_EVENT_AUDIO_BUFFER_READY, utterance_id_);
  FillAudioBuffer(samples_.data(), count, SampleRate(), event->mutable_audio());
  if (time_pointing_) {
    *event->mutable_utterance() = saved_utterance_;
    if (!CopyDiagnostics(*utterance_, false, true, event->mutable_utterance())) {
      return Failure("Failed to copy diagnostics");
    }
  }
  *message = sarno::WrapMessage(std::move(event));
  if (finished) {
    buffered_state_.reset();
    request_.reset();
    generator_.reset();
    utterance_.reset();
  }
  return sarno::Res();
}

void FillRecordingNames(const fenra::FileCollectionResource& recordings,
                        fenra::UtteranceP* utterance) {
  for (fenra::Specification& specification : *utterance->mutable_specifications()) {
    if (!specification.has_fenra1_diagnostics()) continue;
    fenra::TreeMap features;
    if (!fenra::TreeMap::ParseDefinitions(specification.fenra1_diagnostics(), &features)) continue;
    const fenra::Val* id = features.FindAtPath("path_0.filename_id");
    if (id == nullptr) continue;
    if (id->type() != fenra::Val::TYPE_INT) {
      FENRA_LOG_ERROR("Expected Val \"path_0.filename_id\" to be of type TYPE_INT");
      continue;
    }
    // The whole id names the recording: an id of 65536 or more must not fall back onto a lower one.
    specification.set_filename(recordings.Filename(id->AsInt()));
  }
}

REGISTER_CLASS(Fenra1WaveGenStream);

}  // namespace speech::tts
