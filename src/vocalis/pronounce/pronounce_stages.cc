// The pronunciation steps as pipeline stages.

#include "base/logging.h"
#include "vocalis/engine/stages/utterance_updating_stream.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/lexicon/lexicon_resource.h"
#include "vocalis/pronounce/compound_pronounce_grm.h"
#include "vocalis/pronounce/pronounce.h"
#include "vocalis/pronounce/pronounce_grm.h"
#include "vocalis/schemas/config/engine_config.pb.h"
#include "vocalis/schemas/resources/pronounce_grm_resource_params.pb.h"
#include "vocalis/textnorm/homographs/homograph_definitions.h"
#include "vocalis/textnorm/stages/algorithm_stream.h"
#include "vocalis/textnorm/stages/stage_resources.h"

namespace speech::tts {
namespace {

// The generator when the field names one, and null otherwise; a failed look-up fails.
sarno::Res GetGenerator(const sarno::ResourceManager& manager, const ResourceReferenceParams& refs,
                        const PronunciationGenerator** generator) {
  *generator = nullptr;
  if (!refs.has_pronunciation_generator_ref() || refs.pronunciation_generator_ref().empty()) {
    return sarno::Res();
  }
  return manager.GetResource(refs.pronunciation_generator_ref(), generator);
}

// The cross-lingual lexicons, a lexicon resource that holds several, when the field is set and
// they resolve; null otherwise.
const MultiLexicon* CrossLingualLexicons(const sarno::ResourceManager& manager,
                                         const ResourceReferenceParams& refs) {
  const Lexicon* lexicons;
  if (!refs.has_cross_lingual_lexicons_ref() ||
      !GetLexiconResource(manager, refs.cross_lingual_lexicons_ref(), &lexicons).ok()) {
    return nullptr;
  }
  return dynamic_cast<const MultiLexicon*>(lexicons);
}

// What the grammar pronouncers are set up from.
struct GrammarPronouncerInputs {
  const PronounceGrmResourceParams* params;
  const Phonology* phonology;
  const Lexicon* lexicon;
  GrmManager* grammar;
  const EngineConfig* config;
  const PronunciationGenerator* generator;
  const MultiLexicon* cross_lingual;
  const HomographDefinitionsResource* homographs;  // Null unless named.
};

bool InitAlgorithm(const GrammarPronouncerInputs& in, PronounceGrm* algorithm) {
  return algorithm->Init(in.phonology, in.lexicon, in.generator, in.grammar,
                         in.params->lexical_precedence(), in.cross_lingual);
}

bool InitAlgorithm(const GrammarPronouncerInputs& in, CompoundPronounceGrm* algorithm) {
  return in.homographs != nullptr &&
         algorithm->Init(in.config->textnorm(), in.grammar, in.phonology, in.lexicon, in.generator,
                         &in.homographs->defaults(), in.cross_lingual);
}

template <typename Algorithm>
class PronounceAlgorithmGrmResourceBuilder
    : public CompoundResource<PronounceGrmResourceParams, Algorithm> {
  sarno::Res Create(const sarno::Params&, const PronounceGrmResourceParams& params,
                    sarno::ResourceManager* manager, const std::string&,
                    std::unique_ptr<Algorithm>* out) override {
    if (!params.has_ref()) {
      return sarno::Res(sarno::kStatusProcessingFailed, "Resource references not found!");
    }
    const ResourceReferenceParams& refs = params.ref();
    GrammarPronouncerInputs in{&params};
    const GrmManager* grammar;
    RETURN_IF_FAILED(GetPhonology(*manager, refs, &in.phonology));
    RETURN_IF_FAILED(GetLexicon(*manager, refs, &in.lexicon));
    RETURN_IF_FAILED(manager->GetResource(refs.grm_far_ref(), &grammar));
    RETURN_IF_FAILED(manager->GetResource(refs.engine_config_ref(), &in.config));
    RETURN_IF_FAILED(GetGenerator(*manager, refs, &in.generator));
    in.cross_lingual = CrossLingualLexicons(*manager, refs);
    if (refs.has_basic_homographs_ref() && !refs.basic_homographs_ref().empty()) {
      RETURN_IF_FAILED(manager->GetResource(refs.basic_homographs_ref(), &in.homographs));
    }
    // Set-up converts look-ahead rules in place, once, before any step of the voice runs.
    in.grammar = const_cast<GrmManager*>(grammar);
    auto algorithm = std::make_unique<Algorithm>();
    if (!InitAlgorithm(in, algorithm.get())) {
      return sarno::Res(sarno::kStatusProcessingFailed, "Failed to initialize data!");
    }
    *out = std::move(algorithm);
    return sarno::Res();
  }
};

using PronounceGrmResourceBuilder = PronounceAlgorithmGrmResourceBuilder<PronounceGrm>;
using CompoundPronounceGrmResourceBuilder =
    PronounceAlgorithmGrmResourceBuilder<CompoundPronounceGrm>;
using CompoundPronounceGrmStream =
    AlgorithmStream<CompoundPronounceGrm,
                    &ResourceReferenceParams::compound_pronounce_grm_algo_ref>;
using PronounceGrmStream =
    AlgorithmStream<PronounceGrm, &ResourceReferenceParams::pronounce_grm_algo_ref,
                    &ResourceReferenceParams::phonology_ref>;

// Owns its pronouncer, which it sets up from the voice's resources.
class PronounceStream : public UtteranceUpdatingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams& refs) override {
    const Phonology* phonology;
    const Lexicon* lexicon;
    RETURN_IF_FAILED(GetPhonology(*resource_manager(), refs, &phonology));
    RETURN_IF_FAILED(GetLexicon(*resource_manager(), refs, &lexicon));
    const PronunciationGenerator* generator = nullptr;
    if (refs.has_pronunciation_generator_ref() &&
        !resource_manager()->GetResource(refs.pronunciation_generator_ref(), &generator).ok()) {
      LOG(WARNING) << "Language has no G2P models.";
      generator = nullptr;
    }
    if (!pronounce_.Init(phonology, lexicon, generator,
                         CrossLingualLexicons(*resource_manager(), refs))) {
      return sarno::Res(sarno::kStatusProcessingFailed, "Failed to initialize algorithm!");
    }
    return sarno::Res();
  }

  bool UpdateUtterance(Utterance* utterance) override {
    return pronounce_.Process(utterance, session_params().generate_diagnostics());
  }

 private:
  Pronounce pronounce_;
};

REGISTER_CLASS(PronounceStream);
REGISTER_CLASS(PronounceGrmResourceBuilder);
REGISTER_CLASS(PronounceGrmStream);
REGISTER_CLASS(CompoundPronounceGrmResourceBuilder);
REGISTER_CLASS(CompoundPronounceGrmStream);

}  // namespace
}  // namespace speech::tts
