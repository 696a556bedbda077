#include "vocalis/synthesis/hybrid/hybrid_synthesizer.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/embedded/embedded_synthesis.h"
#include "vocalis/synthesis/hmm/synthesis/hmm_synthesis.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"

namespace speech::fenra {
namespace {

const bool kRegistered = SynthesizerRegistry::Register(
    "unit_selection", [] { return std::unique_ptr<Synthesizer>(new HybridSynthesizer); });

const TreeMap& ParamsOf(const Synthesizer& synthesizer) {
  static const TreeMap* const kNoParams = new TreeMap;
  return synthesizer.params() != nullptr ? *synthesizer.params() : *kNoParams;
}

std::string StringOr(const TreeMap& params, const char* key, const char* otherwise) {
  const Val* value = params.Find(key);
  return value != nullptr ? value->AsString() : otherwise;
}

}  // namespace

HybridSynthesizer::~HybridSynthesizer() = default;

std::string HybridSynthesizer::Method() const {
  return StringOr(ParamsOf(*this), "synthesis_method", "");
}

void HybridSynthesizer::SetHmmVoice(const hmm::HmmVoice* voice, bool owned) {
  owned_hmm_voice_.reset(owned ? voice : nullptr);
  hmm_voice_ = voice;
}

bool HybridSynthesizer::Process(SynthesisRequest* request) {
  if (!PrepareUtterance(request)) return false;
  const Val* n_best = ParamsOf(*this).Find("n_best");
  return RunSynthesis(request, n_best != nullptr ? n_best->AsInt() : 1);
}

bool HybridSynthesizer::HmmSynthesis(SynthesisRequest* request) {
  if (hmm_voice_ == nullptr) {
    FENRA_LOG_ERROR("No HMM voice loaded");
    return false;
  }
  return hmm::GenerateAudio(*hmm_voice_, ParamsOf(*this), nullptr, request);
}

bool HybridSynthesizer::RunSynthesis(SynthesisRequest* request, int n_best, int, int) {
  const std::string method = Method();
  const std::string prosody = StringOr(ParamsOf(*this), "prosody_method", "");
  if (method == "hmm") {
    // The units' prosody would come from a unit search, which needs a unit-selection voice.
    if (prosody == "unit_selection") {
      FENRA_LOG_ERROR("Not a unit selection voice!");
      return false;
    }
    if (!HmmSynthesis(request)) {
      FENRA_LOG_ERROR("HMM synthesis error");
      return false;
    }
    return true;
  }
  if (method == "unit_selection") {
    if (StringOr(ParamsOf(*this), "hybrid_type", "none") == "tamsel") {
      FENRA_LOG_ERROR("Tamsel: Currently not supported");
      return false;
    }
    FENRA_LOG_ERROR("Not a unit selection voice!");
    return false;
  }
  FENRA_LOG_ERROR("Unknown synthesis method '%s'", method.c_str());
  return false;
}

bool HybridSynthesizer::GenerateWaveform(SynthesisRequest* request) {
  const std::string method = Method();
  if (method == "hmm" || method == "tamsel") {
    // The HMM method's synthesis has made the waveform already; it would come out the same.
    const WaveformHolder* waveform = request->waveform.get();
    if (waveform != nullptr && waveform->get() != nullptr && !waveform->get()->samples.empty()) {
      return true;
    }
    return HmmSynthesis(request);
  }
  FENRA_LOG_ERROR("No unit audio to generate a waveform from");
  return false;
}

std::unique_ptr<SynthesisState> HybridSynthesizer::NewSynthesisState(SynthesisRequest* request) {
  const std::string method = Method();
  if (hmm_voice_ == nullptr || (method != "hmm" && method != "embedded_hmm")) {
    FENRA_LOG_ERROR("No HMM voice for buffered synthesis with method '%s'", method.c_str());
    return nullptr;
  }
  if (method == "hmm") {
    return hmm::CreateSynthesisState(*hmm_voice_, ParamsOf(*this), nullptr,
                                     request->utterance.get());
  }
  return hmm::CreateEmbeddedSynthesisState(*hmm_voice_, ParamsOf(*this), nullptr,
                                           request->utterance.get());
}

int HybridSynthesizer::SynthesizeBuffered(SynthesisRequest*, int16_t* samples, int capacity,
                                          SynthesisState* state) {
  const std::string method = Method();
  if (method == "tamsel" && StringOr(ParamsOf(*this), "unit_type", "") == "phone") {
    FENRA_LOG_ERROR("Phone Tamsel is not supported yet");
    return 0;
  }
  if (auto* full = dynamic_cast<hmm::HmmSynthesisState*>(state)) {
    return hmm::SynthesizeChunk(full, samples, capacity);
  }
  if (auto* embedded = dynamic_cast<hmm::EmbeddedHmmSynthesisState*>(state)) {
    return hmm::GetEmbeddedAudio(samples, capacity, embedded);
  }
  FENRA_LOG_ERROR("No HMM synthesis state to draw samples from");
  return 0;
}

int HybridSynthesizer::SampleRate() const {
  if (hmm_voice_ != nullptr) return hmm_voice_->signal().sample_rate;
  const std::string method = Method();
  if (method == "unit_selection") {
    FENRA_LOG_ERROR("Invalid composite audio!");
  } else if (method != "hmm") {
    FENRA_LOG_ERROR("Unknown synthesis method");
  }
  return -1;
}

bool HybridSynthesizer::LoadVoice(tts::FileResource& file) {
  if (!CompileLinguisticAttributes()) return false;
  while (true) {
    const int64_t start = file.tell();
    VoiceInfo info;
    const int type = ReadVoiceHeader(&info, file);
    if (type == kNoVoiceType) {
      if (file.eof() || file.remaining() == 0) return true;
      FENRA_LOG_ERROR("Unsupported voice type");
      return false;
    }
    if (type != 2 && type != 3) {
      FENRA_LOG_ERROR("Unit-selection voices are not supported in this build");
      return false;
    }
    file.seek(SEEK_SET, start);
    std::unique_ptr<hmm::HmmVoice> voice = hmm::HmmVoice::Read(file);
    if (voice == nullptr) {
      FENRA_LOG_ERROR("Failed to load HMM voice!");
      return false;
    }
    SetHmmVoice(voice.release(), true);
    if (file.eof() || file.remaining() == 0) return true;
  }
}

}  // namespace speech::fenra
