#include "vocalis/synthesis/hybrid/hybrid_synthesizer.h"

#include <algorithm>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/embedded/embedded_synthesis.h"
#include "vocalis/synthesis/hmm/synthesis/hmm_synthesis.h"
#include "vocalis/synthesis/hybrid/unit_search.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"
#include "vocalis/synthesis/linguistic/track/prosody_transplanter.h"
#include "vocalis/synthesis/unit_selection/cost/manhattan_target_cost.h"
#include "vocalis/synthesis/unit_selection/dsp/spectral_smoother.h"
#include "vocalis/synthesis/unit_selection/wavegen/generate_unit_wave.h"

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

// A key that the voice's configuration must hold: one without it ends the process with the map's
// missing-key line.
const std::string& Required(const TreeMap& params, const char* key) {
  return params.Get(key).AsString();
}

int64_t IntOr(const TreeMap& params, const char* key, int64_t otherwise) {
  const Val* value = params.Find(key);
  return value != nullptr ? value->AsInt() : otherwise;
}

// Whether the voice's units are phones. The voice must say what its units are: one that does not
// ends the process with the map's missing-key line.
bool ReadPhoneUnits(const TreeMap& params) { return Required(params, "unit_type") == "phone"; }

bool IsHmmMethod(const std::string& method) { return method == "hmm" || method == "embedded_hmm"; }

// The first (or last) item `levels` streams below `item`, or null when a level has no daughters.
LinguisticItem* Descend(LinguisticItem* item, int levels, bool first) {
  for (int i = 0; i < levels && item != nullptr; ++i) {
    item = first ? item->first_daughter() : item->last_daughter();
  }
  return item;
}

// Points `current` at `object`, which `owner` then holds exactly when `owned`: an object that the
// synthesizer owned and is now only lent is let go, not deleted.
template <typename T>
void Hold(const T* object, bool owned, const T** current, std::unique_ptr<const T>* owner) {
  if (object != owner->get()) {
    owner->reset(owned ? object : nullptr);
  } else if (!owned) {
    static_cast<void>(owner->release());
  }
  *current = object;
}

}  // namespace

HybridSynthesizer::~HybridSynthesizer() = default;

const std::string& HybridSynthesizer::Method() const {
  return Required(ParamsOf(*this), "synthesis_method");
}

const TreeMap& HybridSynthesizer::ParamsFor(const SynthesisRequest& request) const {
  return request.params != nullptr ? *request.params : ParamsOf(*this);
}

void HybridSynthesizer::SetHmmVoice(const hmm::HmmVoice* voice, bool owned) {
  owns_hmm_voice_ = owned;
  Hold(voice, owned, &hmm_voice_, &owned_hmm_voice_);
}

void HybridSynthesizer::SetUnitSelectionVoice(const UnitSelectionVoice* voice, bool owned) {
  owns_unit_selection_voice_ = owned;
  Hold(voice, owned, &unit_selection_voice_, &owned_unit_selection_voice_);
}

void HybridSynthesizer::SetCompositeAudio(const CompositeAudio* audio, bool owned) {
  owns_composite_audio_ = owned;
  audio_collection_.reset();
  Hold(audio, owned, &composite_audio_, &owned_composite_audio_);
  if (audio != nullptr) audio_collection_ = AudioCollection::OverComposite(audio);
}

void HybridSynthesizer::SetOwnsHmmVoice(bool owned) {
  owns_hmm_voice_ = owned;
  Hold(hmm_voice_, owned, &hmm_voice_, &owned_hmm_voice_);
}

void HybridSynthesizer::SetOwnsUnitSelectionVoice(bool owned) {
  owns_unit_selection_voice_ = owned;
  Hold(unit_selection_voice_, owned, &unit_selection_voice_, &owned_unit_selection_voice_);
}

void HybridSynthesizer::SetOwnsCompositeAudio(bool owned) {
  owns_composite_audio_ = owned;
  Hold(composite_audio_, owned, &composite_audio_, &owned_composite_audio_);
}

bool HybridSynthesizer::Process(SynthesisRequest* request) {
  if (!PrepareUtterance(request)) return false;
  return RunSynthesis(request, static_cast<int>(IntOr(ParamsFor(*request), "n_best", 1)));
}

bool HybridSynthesizer::HmmSynthesis(SynthesisRequest* request) {
  // A synthesizer lent only units has no HMM voice to generate with.
  if (hmm_voice_ == nullptr) {
    FENRA_LOG_ERROR("No HMM voice loaded");
    return false;
  }
  return hmm::GenerateAudio(*hmm_voice_, ParamsFor(*request), nullptr, request);
}

bool HybridSynthesizer::RunSynthesis(SynthesisRequest* request, int n_best,
                                     const LinguisticUtterance* copycat_source,
                                     const Track* copycat_f0) {
  const TreeMap& params = ParamsFor(*request);
  const std::string& method = Required(params, "synthesis_method");
  const std::string prosody =
      copycat_source != nullptr ? "copycat" : StringOr(params, "prosody_method", "");
  if (method == "hmm") {
    if (prosody == "unit_selection") {
      if (!UnitProsodyForHmm(request, n_best)) return false;
      request->copycat = true;
    } else if (prosody == "copycat") {
      // Without a source the specification items already carry the prosody to copy; the flag
      // tells HMM synthesis to take it from them.
      if (copycat_source != nullptr && !CopyProsody(request, *copycat_source, copycat_f0)) {
        return false;
      }
      request->copycat = true;
    }
    if (!HmmSynthesis(request)) {
      FENRA_LOG_ERROR("HMM synthesis error");
      return false;
    }
  } else if (method == "unit_selection") {
    if (prosody == "hmm" && !HmmProsodyForUnits(request)) return false;
    if (prosody == "copycat" && copycat_source != nullptr &&
        !CopyProsody(request, *copycat_source, copycat_f0)) {
      return false;
    }
    if (StringOr(params, "hybrid_type", "none") == "tamsel") {
      FENRA_LOG_ERROR("Tamsel: Currently not supported");
      return false;
    }
    if (!SelectUnits(request, n_best)) return false;
  } else {
    FENRA_LOG_ERROR("Unknown synthesis method '%s'", method.c_str());
    return false;
  }
  if (unit_selection_voice_ != nullptr)
    UnitSelectionVoice::ReleaseTargets(request->utterance.get());
  return true;
}

bool HybridSynthesizer::CopyProsody(SynthesisRequest* request, const LinguisticUtterance& source,
                                    const Track* f0) const {
  const std::string& unit_type = Required(ParamsFor(*request), "unit_type");
  // Without a track the copy has no pitch to read, which the transplant reports.
  const Track no_f0;
  return ProsodyTransplanter::Transplant(request->utterance.get(), f0 != nullptr ? *f0 : no_f0,
                                         source, unit_type);
}

bool HybridSynthesizer::UnitProsodyForHmm(SynthesisRequest* request, int n_best) {
  request->copycat = false;
  if (!SelectUnits(request, n_best)) return false;
  const TreeMap& params = ParamsFor(*request);
  // A transplant that failed has left the targets without the units' timing and pitch, which the
  // copycat flag would then have HMM synthesis read: its failure ends the request instead.
  return ProsodyTransplanter::TransplantFromPath(request->utterance.get(), ReadPhoneUnits(params),
                                                 StringOr(params, "copycat_type", "all"));
}

bool HybridSynthesizer::HmmProsodyForUnits(SynthesisRequest* request) {
  request->copycat = false;
  if (!HmmSynthesis(request)) return false;
  request->waveform.reset();
  request->tracks[kPitchTrack].reset();
  request->copycat = true;
  const bool phones = ReadPhoneUnits(ParamsFor(*request));
  // A transplant that cannot be made (phone units have no path yet to take it from) has logged
  // why; the units are then searched on their own targets.
  ProsodyTransplanter::TransplantFromPath(request->utterance.get(), phones, "all");
  request->copycat = false;
  return true;
}

bool HybridSynthesizer::ComputeTargetCosts(const TreeMap& params, const std::string& method,
                                           const std::string& set,
                                           LinguisticUtterance* utterance) const {
  if (method == "manhattan") {
    if (set != "D" && set != "DI") {
      FENRA_LOG_ERROR("Unknown cost function set '%s' for Manhattan", set.c_str());
      return false;
    }
    // A target it cannot score it mutes; it fails only for a voice of another layout, whose
    // targets the search could not read.
    const ManhattanTargetCostD cost(*unit_selection_voice_, params);
    return set == "D" ? cost.ComputeD(utterance) : cost.ComputeDI(utterance);
  }
  if (method == "dunmorr") {
    // Without target costs the search has no candidates to choose from.
    FENRA_LOG_ERROR("Dunmorr currently not supported on Android devices!");
    return false;
  }
  FENRA_LOG_ERROR("Unknown target cost method: %s", method.c_str());
  return false;
}

bool HybridSynthesizer::SelectUnits(SynthesisRequest* request, int n_best) {
  if (unit_selection_voice_ == nullptr) {
    FENRA_LOG_ERROR("Not a unit selection voice!");
    return false;
  }
  // The targets are prepared over the compiled attributes; a synthesizer whose compile failed has
  // none.
  if (attributes() == nullptr) {
    FENRA_LOG_ERROR("Linguistic attributes are not compiled");
    return false;
  }
  const TreeMap& params = ParamsFor(*request);
  LinguisticUtterance* utterance = request->utterance.get();
  unit_selection_voice_->PrepareTargets(utterance, *attributes());
  const std::string& method = Required(params, "target_cost_method");
  const std::string& set = Required(params, "cost_function_set");
  if (unit_selection_voice_->data_kind() == UnitSelectionVoice::kFlexible &&
      method == "manhattan") {
    // Without target costs there is nothing to search, and no path to play.
    FENRA_LOG_ERROR("Flexible target cost is not supported for synthesis");
    return false;
  }
  if (!ComputeTargetCosts(params, method, set, utterance)) return false;
  // A search that failed has left no path to play: its failure ends the synthesis here rather
  // than surfacing later as a silent or missing waveform.
  if (!RunSearch(set, params, *unit_selection_voice_, n_best, utterance) ||
      !SearchAlternatives(request, set)) {
    return false;
  }
  request->searched = true;
  return true;
}

bool HybridSynthesizer::SearchAlternatives(SynthesisRequest* request,
                                           const std::string& cost_function_set) {
  LinguisticUtterance* utterance = request->utterance.get();
  int64_t largest_key = 0;
  for (LinguisticItem* word = utterance->words().head(); word != nullptr; word = word->next()) {
    const Val* alternative = word->Find("alternative");
    if (alternative == nullptr || alternative->AsMap() == nullptr) continue;
    const TreeMap& markup = *alternative->AsMap();
    const int64_t key = IntOr(markup, "key", 0);
    const int64_t span = IntOr(markup, "span", 1);
    largest_key = std::max(largest_key, key);
    LinguisticItem* last_word = word;
    for (int64_t i = 1; i < span && last_word->next() != nullptr; ++i)
      last_word = last_word->next();
    LinguisticItem* first = Descend(word, 3, true);
    LinguisticItem* last = Descend(last_word, 3, false);
    if (first == nullptr || last == nullptr) continue;
    for (LinguisticItem* item = first; item != nullptr; item = item->next()) {
      item->features().SetBool("unit_free", true);
      item->features().SetInt("nbest_use_path", key);
      if (item == last) break;
    }
  }
  if (largest_key <= 0) return true;
  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    if (item->Has("unit_free")) continue;
    const Val* unit = item->features().FindAtPath("path_0.unit_id");
    if (unit == nullptr) {
      // Fixing a slot to a unit the search never chose would pin it to garbage.
      FENRA_LOG_ERROR("Specification item without a unit on the best path");
      return false;
    }
    item->features().SetInt("unit_fix", unit->AsInt());
  }
  request->path_id = static_cast<int>(largest_key - 1);
  return RunSearch(cost_function_set, ParamsFor(*request), *unit_selection_voice_,
                   static_cast<int>(largest_key + 1), utterance);
}

bool HybridSynthesizer::GenerateWaveform(SynthesisRequest* request) {
  const TreeMap& params = ParamsFor(*request);
  const std::string& method = Required(params, "synthesis_method");
  if (method == "hmm" || method == "tamsel") {
    // The HMM method's synthesis has made the waveform already; it would come out the same.
    const WaveformHolder* waveform = request->waveform.get();
    if (waveform != nullptr && waveform->get() != nullptr && !waveform->get()->samples.empty()) {
      return true;
    }
    return HmmSynthesis(request);
  }
  // The generator reads the units' audio from the collection and the units from the paths that a
  // search wrote: without either it would read nothing or stale paths.
  if (audio_collection_ == nullptr) {
    FENRA_LOG_ERROR("Invalid composite audio!");
    return false;
  }
  if (!request->searched) {
    FENRA_LOG_ERROR("No units have been selected");
    return false;
  }
  GenerateUnitWave generator(params, audio_collection_.get(),
                             attributes() != nullptr ? PhonePropertiesOf(*attributes()) : nullptr);
  if (!generator.GenerateWhole(request)) {
    FENRA_LOG_ERROR("Error: !(gw.GenerateWhole(synth_out))");
    return false;
  }
  return true;
}

std::unique_ptr<SynthesisState> HybridSynthesizer::NewSynthesisState(SynthesisRequest* request) {
  const TreeMap& params = ParamsFor(*request);
  const std::string& method = Required(params, "synthesis_method");
  // A state that no voice or audio could feed would only fail at its first block.
  if (!IsHmmMethod(method)) {
    if (audio_collection_ == nullptr || !request->searched) {
      FENRA_LOG_ERROR("No selected units and audio for buffered synthesis with method '%s'",
                      method.c_str());
      return nullptr;
    }
    return std::make_unique<UnitSelectionSynthesisState>();
  }
  if (hmm_voice_ == nullptr) {
    FENRA_LOG_ERROR("No HMM voice for buffered synthesis with method '%s'", method.c_str());
    return nullptr;
  }
  if (method == "hmm") {
    return hmm::CreateSynthesisState(*hmm_voice_, params, nullptr, request->utterance.get());
  }
  return hmm::CreateEmbeddedSynthesisState(*hmm_voice_, params, nullptr, request->utterance.get());
}

int HybridSynthesizer::SynthesizeBuffered(SynthesisRequest* request, int16_t* samples, int capacity,
                                          SynthesisState* state) {
  const TreeMap& params = ParamsFor(*request);
  if (Required(params, "synthesis_method") == "tamsel" && ReadPhoneUnits(params)) {
    FENRA_LOG_ERROR("Phone Tamsel is not supported yet");
    return 0;
  }
  if (auto* units = dynamic_cast<UnitSelectionSynthesisState*>(state)) {
    if (audio_collection_ == nullptr) {
      FENRA_LOG_ERROR("Invalid composite audio!");
      units->status = UnitSelectionSynthesisState::kFailed;
      return 0;
    }
    GenerateUnitWave generator(
        params, audio_collection_.get(),
        attributes() != nullptr ? PhonePropertiesOf(*attributes()) : nullptr);
    return generator.GenerateChunk(request, samples, capacity, units);
  }
  if (auto* full = dynamic_cast<hmm::HmmSynthesisState*>(state)) {
    return hmm::SynthesizeChunk(full, samples, capacity);
  }
  if (auto* embedded = dynamic_cast<hmm::EmbeddedHmmSynthesisState*>(state)) {
    return hmm::GetAudio(samples, capacity, embedded);
  }
  FENRA_LOG_ERROR("No synthesis state to draw samples from");
  return 0;
}

int HybridSynthesizer::SampleRate() const {
  const bool units = unit_selection_voice_ != nullptr;
  const bool hmm = hmm_voice_ != nullptr;
  const std::string method = hmm == units ? Method() : hmm ? "hmm" : "unit_selection";
  if (method == "hmm") return hmm ? hmm_voice_->signal().sample_rate : -1;
  if (method == "unit_selection") {
    if (composite_audio_ == nullptr) {
      FENRA_LOG_ERROR("Invalid composite audio!");
      return -1;
    }
    return composite_audio_->SampleRate();
  }
  FENRA_LOG_ERROR("Unknown synthesis method");
  return -1;
}

bool HybridSynthesizer::LoadHmmVoice(tts::FileResource& file, bool check_header) {
  const int64_t start = file.tell();
  if (check_header) {
    VoiceInfo info;
    if (ReadVoiceHeader(&info, file) == kNoVoiceType) {
      FENRA_LOG_ERROR("Cannot determine voice type");
      return false;
    }
  }
  // The voice reads its own header.
  file.seek(SEEK_SET, start);
  // A voice that fails to load replaces the one held before all the same: the synthesizer is left
  // without an HMM voice rather than with one the file did not describe.
  std::unique_ptr<hmm::HmmVoice> voice = hmm::HmmVoice::Read(file);
  const bool loaded = voice != nullptr;
  SetHmmVoice(voice.release(), true);
  return loaded;
}

bool HybridSynthesizer::LoadVoice(tts::FileResource& file) {
  if (!CompileLinguisticAttributes()) return false;
  const TreeMap& params = ParamsOf(*this);
  while (true) {
    const int64_t start = file.tell();
    VoiceInfo info;
    const int type = ReadVoiceHeader(&info, file);
    if (type == kNoVoiceType) {
      if (file.eof() || file.remaining() == 0) return true;
      FENRA_LOG_ERROR("Unsupported voice type");
      return false;
    }
    if (type == kUnitSelectionVoice || type == kMappedUnitSelectionVoice) {
      const bool mapped = type == kMappedUnitSelectionVoice;
      std::unique_ptr<UnitSelectionVoice> voice = CreateUnitSelectionVoice(params, mapped);
      if (voice == nullptr) return false;
      if (!mapped) {
        auto* flexible = dynamic_cast<FlexibleUnitSelectionVoice*>(voice.get());
        if (flexible != nullptr) flexible->inventory().data.set_composite_audio(composite_audio_);
      }
      // The voice's load names what it could not read.
      if (!(mapped ? voice->LoadMemoryMapped(file) : voice->Load(file))) return false;
      // A voice whose data could not be set up from the configuration is not searched half made.
      if (!voice->Configure(params)) {
        FENRA_LOG_ERROR("Failed to configure unit selection voice");
        return false;
      }
      SetUnitSelectionVoice(voice.release(), true);
    } else {
      file.seek(SEEK_SET, start);
      if (!LoadHmmVoice(file, false)) {
        FENRA_LOG_ERROR("Failed to load HMM voice!");
        return false;
      }
    }
    if (file.eof() || file.remaining() == 0) return true;
  }
}

bool HybridSynthesizer::LoadFromProject(const ProjectFile& project,
                                        const FileResourceFactory& factory_a,
                                        const FileResourceFactory& factory_b, bool use_a,
                                        std::vector<std::unique_ptr<tts::FileResource>>* opened) {
  const FileResourceFactory& factory = use_a ? factory_a : factory_b;
  if (!project.definitions().Contains("CompositeAudioFile")) {
    FENRA_LOG_ERROR("'CompositeAudioFile' is not defined");
    return false;
  }
  const char* audio_name = project.GetString("CompositeAudioFile");
  std::unique_ptr<tts::FileResource> audio_file = factory();
  FENRA_LOG_INFO("Loading composite audio file \"%s\" ...", audio_name);
  if (audio_file == nullptr || !project.Open(*audio_file, "CompositeAudioFile", 1)) {
    FENRA_LOG_ERROR("Failed to load \"CompositeAudioFile\" \"%s\" from project file", audio_name);
    return false;
  }
  auto composite = std::make_unique<CompositeAudio>();
  if (!composite->Load(audio_file.get())) {
    FENRA_LOG_ERROR("Failed to load composite audio");
    return false;
  }
  opened->push_back(std::move(audio_file));
  SetCompositeAudio(composite.release(), true);
  if (project.definitions().Contains("SecondaryVoiceFile")) {
    const char* voice_name = project.GetString("SecondaryVoiceFile");
    std::unique_ptr<tts::FileResource> voice_file = factory();
    FENRA_LOG_INFO("Loading secondary voice \"%s\" ...", voice_name);
    if (voice_file == nullptr || !project.Open(*voice_file, "SecondaryVoiceFile", 1)) {
      FENRA_LOG_ERROR("Failed to load \"SecondaryVoiceFile\" \"%s\" from project file", voice_name);
      return false;
    }
    const bool loaded = LoadHmmVoice(*voice_file, true);
    opened->push_back(std::move(voice_file));
    if (!loaded) {
      FENRA_LOG_ERROR("Failed to load HMM voice");
      return false;
    }
  }
  return true;
}

}  // namespace speech::fenra
