// The pronunciation steps as pipeline stages.

#include "base/logging.h"
#include "vocalis/engine/stages/utterance_updating_stream.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/lexicon/lexicon_resource.h"
#include "vocalis/pronounce/chinese_pronounce.h"
#include "vocalis/pronounce/compound_pronounce_grm.h"
#include "vocalis/pronounce/finnish_pronounce.h"
#include "vocalis/pronounce/pronounce.h"
#include "vocalis/pronounce/pronounce_grm.h"
#include "vocalis/pronounce/select_variants.h"
#include "vocalis/schemas/config/engine_config.pb.h"
#include "vocalis/schemas/resources/finnish_pronounce_resource_params.pb.h"
#include "vocalis/schemas/resources/finnish_sandhi_resource_params.pb.h"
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
                    Required<Phonology, &ResourceReferenceParams::phonology_ref>>;

// Owns its pronouncer, which it sets up from the voice's resources. Voice configurations name the
// stage over the lexicon pronouncer "PronounceStream".
template <typename Pronouncer>
class DefaultPronounceStream : public UtteranceUpdatingStream {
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
  Pronouncer pronounce_;
};

using PronounceStream = DefaultPronounceStream<Pronounce>;

// Owns its pronouncer, set up from the voice's lexicon and homograph defaults.
class ChinesePronounceStream : public UtteranceUpdatingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams& refs) override {
    const Phonology* phonology;
    const Lexicon* lexicon;
    const PronunciationGenerator* generator;
    const HomographDefinitionsResource* homographs;
    RETURN_IF_FAILED(GetPhonology(*resource_manager(), refs, &phonology));
    RETURN_IF_FAILED(GetLexicon(*resource_manager(), refs, &lexicon));
    RETURN_IF_FAILED(GetGenerator(*resource_manager(), refs, &generator));
    RETURN_IF_FAILED(resource_manager()->GetResource(refs.basic_homographs_ref(), &homographs));
    if (!pronounce_.Init(phonology, lexicon, generator, homographs->defaults())) {
      return sarno::Res(sarno::kStatusProcessingFailed, "Failed to initialize algorithm!");
    }
    return sarno::Res();
  }

  bool UpdateUtterance(Utterance* utterance) override {
    return pronounce_.Process(utterance, session_params().generate_diagnostics());
  }

 private:
  ChinesePronounce pronounce_;
};

class ChineseSandhiStream : public UtteranceUpdatingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams&) override { return sarno::Res(); }

  bool UpdateUtterance(Utterance* utterance) override {
    return sandhi_.Process(utterance, session_params().generate_diagnostics());
  }

 private:
  ChineseSandhi sandhi_;
};

class FinnishSandhiResourceBuilder
    : public CompoundResource<FinnishSandhiResourceParams, FinnishSandhi> {
  sarno::Res Create(const sarno::Params&, const FinnishSandhiResourceParams& params,
                    sarno::ResourceManager*, const std::string& directory,
                    std::unique_ptr<FinnishSandhi>* out) override {
    auto sandhi = std::make_unique<FinnishSandhi>();
    RETURN_IF_FAILED(LoadFinnishSandhiData(
        directory, params,
        sarno::Res(sarno::kStatusInvalidParams, "Failed to initialize FinnishSandhi!"),
        sandhi->mutable_data()));
    *out = std::move(sandhi);
    return sarno::Res();
  }
};

class FinnishPronounceResourceBuilder
    : public CompoundResource<FinnishPronounceResourceParams, FinnishPronounce> {
  sarno::Res Create(const sarno::Params&, const FinnishPronounceResourceParams& params,
                    sarno::ResourceManager* manager, const std::string&,
                    std::unique_ptr<FinnishPronounce>* out) override {
    if (!params.has_ref()) {
      return sarno::Res(sarno::kStatusProcessingFailed, "Resource references not found!");
    }
    const ResourceReferenceParams& refs = params.ref();
    const Phonology* phonology;
    const Lexicon* lexicon;
    const GrmManager* grammar;
    const EngineConfig* config;
    const PronunciationGenerator* generator;
    const HomographDefinitionsResource* homographs = nullptr;
    const FinnishSandhi* sandhi;
    RETURN_IF_FAILED(GetPhonology(*manager, refs, &phonology));
    RETURN_IF_FAILED(GetLexicon(*manager, refs, &lexicon));
    RETURN_IF_FAILED(manager->GetResource(refs.grm_far_ref(), &grammar));
    RETURN_IF_FAILED(manager->GetResource(refs.engine_config_ref(), &config));
    RETURN_IF_FAILED(GetGenerator(*manager, refs, &generator));
    if (refs.has_basic_homographs_ref() && !refs.basic_homographs_ref().empty()) {
      RETURN_IF_FAILED(manager->GetResource(refs.basic_homographs_ref(), &homographs));
    }
    if (homographs == nullptr) {
      return sarno::Res(sarno::kStatusProcessingFailed, "Failed to obtain default homographs!");
    }
    RETURN_IF_FAILED(manager->GetResource(refs.finnish_sandhi_ref(), &sandhi));
    auto pronounce = std::make_unique<FinnishPronounce>();
    if (!pronounce->Init(config->textnorm(), grammar, phonology, lexicon, generator,
                         &homographs->defaults(), sandhi, nullptr)) {
      return sarno::Res(sarno::kStatusProcessingFailed, "Failed to initialize data!");
    }
    *out = std::move(pronounce);
    return sarno::Res();
  }
};

class SelectVariantsResourceBuilder
    : public CompoundResource<ResourceReferenceParams, SelectVariants> {
  sarno::Res Create(const sarno::Params&, const ResourceReferenceParams& refs,
                    sarno::ResourceManager* manager, const std::string&,
                    std::unique_ptr<SelectVariants>* out) override {
    const ClassificationModel* model;
    const Lexicon* lexicon;
    RETURN_IF_FAILED(manager->GetResource(refs.classification_model_ref(), &model));
    RETURN_IF_FAILED(GetLexicon(*manager, refs, &lexicon));
    auto select = std::make_unique<SelectVariants>();
    select->Init(lexicon, *model);
    *out = std::move(select);
    return sarno::Res();
  }
};

using SelectVariantsStream =
    AlgorithmStream<SelectVariants, &ResourceReferenceParams::select_variants_algo_ref>;

using FinnishPronounceStream =
    AlgorithmStream<FinnishPronounce, &ResourceReferenceParams::finnish_pronounce_algo_ref>;

REGISTER_CLASS(PronounceStream);
REGISTER_CLASS(ChinesePronounceStream);
REGISTER_CLASS(ChineseSandhiStream);
REGISTER_CLASS(FinnishSandhiResourceBuilder);
REGISTER_CLASS(FinnishPronounceResourceBuilder);
REGISTER_CLASS(FinnishPronounceStream);
REGISTER_CLASS(SelectVariantsResourceBuilder);
REGISTER_CLASS(SelectVariantsStream);
REGISTER_CLASS(PronounceGrmResourceBuilder);
REGISTER_CLASS(PronounceGrmStream);
REGISTER_CLASS(CompoundPronounceGrmResourceBuilder);
REGISTER_CLASS(CompoundPronounceGrmStream);

}  // namespace
}  // namespace speech::tts
