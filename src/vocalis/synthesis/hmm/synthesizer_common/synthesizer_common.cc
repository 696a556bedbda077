#include "vocalis/synthesis/hmm/synthesizer_common/synthesizer_common.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"

namespace speech::fenra::hmm {

bool SynthesizerCommon::Process(SynthesisRequest* request) {
  if (!PrepareUtterance(request)) return false;
  return RunSynthesis(request, 1);
}

bool SynthesizerCommon::RunSynthesis(SynthesisRequest* request, int, const LinguisticUtterance*,
                                     const Track*) {
  request->waveform = std::make_unique<WaveformHolder>();
  request->tracks[kPitchTrack] = std::make_unique<Track>();
  return true;
}

const TreeMap& SynthesizerCommon::voice_params() const {
  static const TreeMap* const kNoParams = new TreeMap;
  return params() != nullptr ? *params() : *kNoParams;
}

int SynthesizerCommon::SampleRate() const {
  return voice_ != nullptr ? voice_->signal().sample_rate : -1;
}

bool SynthesizerCommon::LoadVoice(tts::FileResource& file) {
  VoiceInfo info;
  if (ReadVoiceHeader(&info, file) == kNoVoiceType) {
    FENRA_LOG_ERROR("Cannot determine voice type");
    return false;
  }
  std::unique_ptr<HmmVoice> voice = CreateVoice(file);
  if (voice == nullptr) return false;
  if (!voice->Load(file)) {
    FENRA_LOG_ERROR("Failed to load HMM voice");
    voice_.reset();
    return false;
  }
  voice_ = std::move(voice);
  return true;
}

bool SynthesizerCommon::ValidateTransform(const SpeechMorphingTransform& transform) const {
  // A frequency warp does not depend on the voice's models.
  if (transform.has_frequency_warp_weight()) return true;
  const HmmTransform& linear = transform.hmm_xforms();
  if (linear.voice_checksum() != voice_->checksum()) {
    FENRA_LOG_ERROR(
        "Voice and supplied transform mismatch (transform checksum: %x, voice checksum: %x)!",
        linear.voice_checksum(), voice_->checksum());
    return false;
  }
  if (linear.xform_type() != TRANSFORM_CMLLR_MEANCOV) {
    FENRA_LOG_ERROR("Transform type %d is currently unsupported!", linear.xform_type());
    return false;
  }
  if (!linear.inverted_blocks()) {
    FENRA_LOG_ERROR("SpeechMorphingTransform *matrixes should be inverted!");
    return false;
  }
  return true;
}

const SpeechMorphingTransform* SynthesizerCommon::UsableTransform(
    const SynthesisRequest* request) const {
  if (request == nullptr || request->transform == nullptr) return nullptr;
  const auto* transform = dynamic_cast<const SpeechMorphingTransform*>(request->transform.get());
  if (transform == nullptr || !ValidateTransform(*transform)) {
    FENRA_LOG_WARNING("Invalid transform. Not applying");
    return nullptr;
  }
  return transform;
}

// The voice operations are only meant to be called once a voice is loaded; refusing them here
// keeps a call made too early, or after a failed load, from dereferencing a missing voice.
bool SynthesizerCommon::HasVoice() const {
  if (voice_ == nullptr) FENRA_LOG_ERROR("No HMM voice loaded");
  return voice_ != nullptr;
}

bool SynthesizerCommon::GenerateWaveform(SynthesisRequest* request) {
  return HasVoice() && GenerateAudio(UsableTransform(request), request);
}

std::unique_ptr<SynthesisState> SynthesizerCommon::NewSynthesisState(SynthesisRequest* request) {
  if (!HasVoice()) return nullptr;
  return CreateSynthesisState(UsableTransform(request), request);
}

int SynthesizerCommon::SynthesizeBuffered(SynthesisRequest* request, int16_t* samples, int capacity,
                                          SynthesisState* state) {
  // A missing state has no stream to continue: no samples, rather than a null dereference.
  if (!HasVoice() || state == nullptr) return 0;
  return SynthesizeChunk(request, samples, capacity, state);
}

}  // namespace speech::fenra::hmm
