#include "vocalis/synthesis/hybrid/hybrid_synthesizer_stream.h"

#include "base/logging.h"
#include "vocalis/engine/stages/events.h"
#include "vocalis/engine/utterance/audio_buffers.h"
#include "vocalis/framework/resources/resource_manager.h"
#include "vocalis/framework/streams/message.h"
#include "vocalis/schemas/params/resource_reference_params.pb.h"
#include "vocalis/schemas/pipeline/params.pb.h"
#include "vocalis/synthesis/hmm/state/common_hmm_synthesis_state.h"
#include "vocalis/synthesis/linguistic/builder/linguistic_builder.h"
#include "vocalis/synthesis/linguistic/conversion/utterance_conversion.h"
#include "vocalis/synthesis/unit_selection/audio/synthesis_state.h"

namespace speech::tts {
namespace {

sarno::Res Failure(const char* message) {
  return sarno::Res(sarno::kStatusProcessingFailed, message);
}

// The state word of an HMM or unit-selection synthesis state; both count 2 as failed and 3 as
// finished.
int StatusOf(const fenra::SynthesisState& state) {
  static_assert(int{fenra::UnitSelectionSynthesisState::kFailed} == fenra::hmm::kStatusFailed &&
                int{fenra::UnitSelectionSynthesisState::kFinished} == fenra::hmm::kStatusFinished);
  if (const auto* hmm = dynamic_cast<const fenra::hmm::CommonHmmSynthesisState*>(&state)) {
    return hmm->status;
  }
  if (const auto* units = dynamic_cast<const fenra::UnitSelectionSynthesisState*>(&state)) {
    return units->status;
  }
  return fenra::hmm::kStatusFailed;
}

}  // namespace

sarno::Res Fenra1HybridSynthesizerStream::Init(const sarno::Params& params) {
  const ResourceReferenceParams& references = params.GetExtension(ResourceReferenceParams::id);
  sarno::ResourceManager* manager = resource_manager();
  if (manager == nullptr) return sarno::Res(sarno::kStatusInvalidArgument, "No resource manager");
  RETURN_IF_FAILED(manager->GetResource(references.treemap_config_ref(), &treemap_config_));
  RETURN_IF_FAILED(
      manager->GetResource(references.fenra1_hybrid_synth_ref(), &synthesizer_resource_));
  RETURN_IF_FAILED(manager->GetResource(references.phonology_ref(), &phonology_));
  const SessionParams& session = params.GetExtension(SessionParams::id);
  buffered_ = session.buffered_mode();
  buffer_size_ = session.audio_buffer_size();
  if (buffered_ && !IsValidAudioBufferSize(buffer_size_)) {
    return sarno::Res(sarno::kStatusInvalidParams, "Invalid audio buffer size");
  }
  time_pointing_ = buffered_ ? session.time_pointing() : true;
  diagnostics_ = session.generate_diagnostics();
  if (diagnostics_) {
    // The synthesizer's own configuration, which the stage's need not be: the diagnostics must
    // not change what it synthesizes with. The flag goes into a copy, not into the voice's
    // shared params, where one session's diagnostics would be written for every session of the
    // voice.
    const fenra::TreeMap* own = synthesizer_resource_->synthesizer->params();
    diagnostics_config_ = own != nullptr ? *own : fenra::TreeMap();
    diagnostics_config_.SetBool("diag", true);
  }
  return sarno::Res();
}

std::unique_ptr<TtsControllerEvent> MakeControllerEvent(TtsControllerEventType type,
                                                        int64_t utterance_id) {
  auto event = std::make_unique<TtsControllerEvent>();
  event->set_event_type(type);
  event->mutable_utterance()->set_id(utterance_id);
  SetEventTimestamp(event.get());
  return event;
}

sarno::Res Fenra1HybridSynthesizerStream::Read(sarno::MessagePtr* message) {
  if (buffered_ && buffered_state_ != nullptr) return NextChunk(message);
  sarno::MessagePtr input_message;
  RETURN_IF_FAILED(ReadSource(&input_message));
  const auto* input = sarno::UnwrapMessage<TtsControllerEvent>(input_message);
  if (input == nullptr) return sarno::Res();
  // Only the text stages' pronunciations start a synthesis; other events pass through.
  if (input->event_type() != TTS_EVENT_PRONUNCIATIONS_READY) {
    *message = input_message;
    return sarno::Res();
  }
  request_ = std::make_unique<fenra::SynthesisRequest>();
  if (diagnostics_) request_->params = &diagnostics_config_;
  RETURN_IF_FAILED(Prepare(input->utterance()));
  utterance_id_ = input->utterance().id();
  if (buffered_) return StartBuffered(*input, message);
  const sarno::Res result = SynthesizeWhole(*input, message);
  request_.reset();
  return result;
}

sarno::Res Fenra1HybridSynthesizerStream::Prepare(const fenra::UtteranceP& utterance) {
  request_->utterance = std::make_unique<fenra::LinguisticUtterance>();
  const fenra::Val* unit_type = config().Find("unit_type");
  const bool diphone = unit_type != nullptr && unit_type->AsString() == "diphone";
  fenra::HybridSynthesizer& synthesizer = *synthesizer_resource_->synthesizer;
  if (synthesizer_resource_->params.use_linguistic_builder()) {
    if (!fenra::ConvertUtterance(diphone, utterance, false, request_->utterance.get())) {
      return Failure("Failed to convert fenra2 to fenra1 utterance");
    }
    fenra::LinguisticBuilder builder(config(), &treemap_config_->attributes);
    if (!synthesizer.MakeSpecification(&builder, request_.get())) {
      return Failure("Failed to fill specifications");
    }
  } else if (!fenra::ConvertUtteranceWithProns(utterance, *phonology_, false, true, false,
                                               request_->utterance.get())) {
    return Failure("Failed to convert fenra2 to fenra1 utterance");
  }
  return sarno::Res();
}

sarno::Res Fenra1HybridSynthesizerStream::SynthesizeWhole(const TtsControllerEvent& input,
                                                          sarno::MessagePtr* message) {
  fenra::HybridSynthesizer& synthesizer = *synthesizer_resource_->synthesizer;
  const fenra::Val* n_best = config().Find("n_best");
  if (!synthesizer.RunSynthesis(request_.get(), n_best != nullptr ? n_best->AsInt() : 1)) {
    return Failure("Failed to run synthesis");
  }
  if (!synthesizer.GenerateWaveform(request_.get())) return Failure("Failed to generate audio");
  if (request_->waveform == nullptr || request_->waveform->get() == nullptr) {
    return Failure("Waveform not generated");
  }
  std::unique_ptr<TtsControllerEvent> event =
      MakeControllerEvent(TTS_EVENT_AUDIO_FINISHED, utterance_id_);
  *event->mutable_utterance() = input.utterance();
  if (!CopyDiagnostics(*request_->utterance, diagnostics_, time_pointing_,
                       event->mutable_utterance())) {
    return Failure("Failed to copy diagnostics");
  }
  const fenra::Waveform& waveform = *request_->waveform->get();
  FillAudioBufferFromWaveform(waveform.samples, waveform.sample_rate, event->mutable_audio());
  *message = sarno::WrapMessage(std::move(event));
  return sarno::Res();
}

sarno::Res Fenra1HybridSynthesizerStream::StartBuffered(const TtsControllerEvent& input,
                                                        sarno::MessagePtr* message) {
  fenra::HybridSynthesizer& synthesizer = *synthesizer_resource_->synthesizer;
  const fenra::Val* method = config().Find("synthesis_method");
  const std::string method_name = method != nullptr ? method->AsString() : "";
  if (method_name != "embedded_hmm" && method_name != "hmm") {
    const fenra::Val* n_best = config().Find("n_best");
    if (!synthesizer.RunSynthesis(request_.get(), n_best != nullptr ? n_best->AsInt() : 1)) {
      return Failure("Failed to run synthesis");
    }
  }
  buffered_state_ = synthesizer.NewSynthesisState(request_.get());
  if (buffered_state_ == nullptr) return Failure("Failed to initialize buffered synthesis");
  if (samples_.empty()) samples_.resize(buffer_size_);
  std::unique_ptr<TtsControllerEvent> event =
      MakeControllerEvent(TTS_EVENT_PRONUNCIATIONS_READY, utterance_id_);
  *event->mutable_utterance() = input.utterance();
  if (time_pointing_ || diagnostics_) {
    if (!CopyDiagnostics(*request_->utterance, diagnostics_, time_pointing_,
                         event->mutable_utterance())) {
      return Failure("Failed to copy diagnostics");
    }
    saved_utterance_ = input.utterance();
  }
  *message = sarno::WrapMessage(std::move(event));
  return sarno::Res();
}

sarno::Res Fenra1HybridSynthesizerStream::NextChunk(sarno::MessagePtr* message) {
  fenra::HybridSynthesizer& synthesizer = *synthesizer_resource_->synthesizer;
  int count = 0;
  if (StatusOf(*buffered_state_) != fenra::hmm::kStatusFinished) {
    count = synthesizer.SynthesizeBuffered(request_.get(), samples_.data(), buffer_size_,
                                           buffered_state_.get());
    if (StatusOf(*buffered_state_) == fenra::hmm::kStatusFailed) {
      return Failure("Buffered synthesis failed");
    }
  }
  const bool finished = StatusOf(*buffered_state_) == fenra::hmm::kStatusFinished;
  std::unique_ptr<TtsControllerEvent> event = MakeControllerEvent(
      finished ? TTS_EVENT_AUDIO_FINISHED : TTS_EVENT_AUDIO_BUFFER_READY, utterance_id_);
  FillAudioBuffer(samples_.data(), count, synthesizer.SampleRate(), event->mutable_audio());
  if (time_pointing_) {
    *event->mutable_utterance() = saved_utterance_;
    if (!CopyDiagnostics(*request_->utterance, false, true, event->mutable_utterance())) {
      return Failure("Failed to copy diagnostics");
    }
  }
  *message = sarno::WrapMessage(std::move(event));
  if (finished) {
    buffered_state_.reset();
    request_.reset();
  }
  return sarno::Res();
}

bool CopyDiagnostics(const fenra::LinguisticUtterance& linguistic, bool diagnostics, bool timing,
                     fenra::UtteranceP* utterance) {
  if (!diagnostics && !timing) return true;
  const fenra::LinguisticStream& items = linguistic.specifications();
  utterance->mutable_specifications()->Reserve(items.Length());
  int i = 0;
  for (const fenra::LinguisticItem* item = items.head(); item != nullptr;
       item = item->next(), ++i) {
    fenra::Specification* specification = i < utterance->specifications_size()
                                              ? utterance->mutable_specifications(i)
                                              : utterance->add_specifications();
    if (!specification->has_parent()) {
      if (i >= utterance->phonemes_size()) {
        LOG(ERROR) << "Non-existing phoneme for specification #" << i;
        return false;
      }
      specification->set_parent(i);
      utterance->mutable_phonemes(i)->set_first_daughter(i);
      utterance->mutable_phonemes(i)->set_last_daughter(i);
    }
    if (diagnostics) specification->set_fenra1_diagnostics(item->features().ToString());
    if (timing && item->Has("end")) specification->set_end(item->GetFloat("end"));
  }
  return true;
}

REGISTER_CLASS(Fenra1HybridSynthesizerStream);

}  // namespace speech::tts
