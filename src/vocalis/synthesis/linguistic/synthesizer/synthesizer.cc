#include "vocalis/synthesis/linguistic/synthesizer/synthesizer.h"

#include <unordered_map>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/linguistic/labels/fenra_labels.h"

namespace speech::fenra {
namespace {

const std::string& StringParam(const TreeMap& params, const char* key) {
  static const std::string* const kEmpty = new std::string;
  const Val* value = params.Find(key);
  return value == nullptr ? *kEmpty : value->AsString();
}

}  // namespace

bool Synthesizer::HasSpeech(const SynthesisRequest& request) const {
  for (const LinguisticItem* word = request.utterance->words().head(); word != nullptr;
       word = word->next()) {
    if (word->HasName() && word->name() != "sil") return true;
  }
  return false;
}

bool Synthesizer::LoadFromProject(const ProjectFile&, const FileResourceFactory&,
                                  const FileResourceFactory&, bool,
                                  std::vector<std::unique_ptr<tts::FileResource>>*) {
  return true;
}

bool Synthesizer::CompileLinguisticAttributes() {
  if (params_ == nullptr) {
    FENRA_LOG_ERROR("Failed to compile linguistic attributes. Params not set.");
    return false;
  }
  if (attributes_ != nullptr) return true;
  // Kept only once compiled: kept after a failure, they would let a later call report the
  // attributes ready when they hold no phone definitions.
  auto attributes = std::make_unique<LinguisticAttributes>();
  if (!attributes->CompilePhoneDefs(*params_)) {
    FENRA_LOG_ERROR("Failed to load linguistic attributes");
    return false;
  }
  attributes_ = std::move(attributes);
  return true;
}

bool Synthesizer::FetchPronunciations(LinguisticBuilder* builder, SynthesisRequest* request) {
  LinguisticUtterance* utterance = request->utterance.get();
  // The unit type decides the units of every phoneme: a voice without one ends the process with the
  // map's missing-key line before any word is built.
  const bool diphone = params_->Get("unit_type").AsString() == "diphone";
  LinguisticStream& phonemes = utterance->phonemes();
  for (LinguisticItem* word = utterance->words().head(); word != nullptr; word = word->next()) {
    LinguisticItem* last_before = phonemes.tail();
    if (!builder->AddWord(utterance, word)) {
      FENRA_LOG_ERROR("Failed to fetch pronunciation for \"%s\" from lexicon",
                      word->name().c_str());
      return false;
    }
    // The word's phonemes were just appended: they run to the end of the stream, also when its
    // first syllable has none.
    LinguisticItem* phoneme = last_before == nullptr ? phonemes.head() : last_before->next();
    for (; phoneme != nullptr; phoneme = phoneme->next()) {
      if (diphone && phoneme->prev() == nullptr) continue;
      LinguisticItem* spec = utterance->specifications().AppendNew();
      phoneme->SetFirstDaughter(spec);
      phoneme->SetLastDaughter(spec);
    }
  }
  return true;
}

bool Synthesizer::NeedsHmmLabels() const {
  const std::string& synthesis = StringParam(*params_, "synthesis_method");
  return synthesis == "hmm" || synthesis == "tamsel" || synthesis == "embedded_hmm" ||
         StringParam(*params_, "target_cost_method") == "dunmorr" ||
         StringParam(*params_, "prosody_method") == "hmm";
}

bool Synthesizer::MakeSpecification(LinguisticBuilder* builder, SynthesisRequest* request) {
  LinguisticUtterance* utterance = request->utterance.get();
  if (!builder->MakeSpecification(utterance)) {
    FENRA_LOG_ERROR("Failed to make specification");
    return false;
  }
  PropagateWordFeatures("unit_exclude,model_exclude,unit_include", utterance);
  if (NeedsHmmLabels() && !AddHmmLabels(*params_, utterance)) {
    FENRA_LOG_ERROR("Failed to add HMM features to utterance");
    return false;
  }
  return true;
}

bool Synthesizer::PrepareUtterance(SynthesisRequest* request) {
  LinguisticBuilder builder(*params_, lexicon_, &request->request_lexicon, attributes_.get());
  return FetchPronunciations(&builder, request) && MakeSpecification(&builder, request);
}

namespace {

std::unordered_map<std::string, SynthesizerRegistry::Creator>& Creators() {
  static auto* const kCreators = new std::unordered_map<std::string, SynthesizerRegistry::Creator>;
  return *kCreators;
}

}  // namespace

bool SynthesizerRegistry::Register(const std::string& name, Creator creator) {
  return Creators().emplace(name, std::move(creator)).second;
}

std::unique_ptr<Synthesizer> SynthesizerRegistry::Create(const std::string& name) {
  const auto found = Creators().find(name);
  return found == Creators().end() ? nullptr : found->second();
}

}  // namespace speech::fenra
