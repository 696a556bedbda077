// The text steps as pipeline stages: each step's resource builder, which makes it once for a voice,
// and its stream, which runs it on every utterance.

#include "vocalis/engine/resources/message_resource_builder.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/grammar/grm_manager.h"
#include "vocalis/lexicon/phonology/utf8_utils_resource.h"
#include "vocalis/schemas/textnorm/serialization_spec.pb.h"
#include "vocalis/textnorm/homographs/resolve_homographs.h"
#include "vocalis/textnorm/rewrite/rewrite_grm.h"
#include "vocalis/textnorm/roman/classify_roman_numerals.h"
#include "vocalis/textnorm/stages/algorithm_stream.h"
#include "vocalis/textnorm/stages/stage_resources.h"
#include "vocalis/textnorm/tokenize/tokenize_and_classify_grm.h"
#include "vocalis/textnorm/tokens/morphosyntactic_feature_map.h"
#include "vocalis/textnorm/verbalize/verbalize_grm.h"

namespace speech::tts {
namespace {

using sarno::Res;
using Refs = ResourceReferenceParams;

// The base of the builders of shared steps, whose parameters are resource references.
template <typename Algorithm>
using StepBuilder = CompoundResource<ResourceReferenceParams, Algorithm>;

class TokenizeAndClassifyGrmResourceBuilder : public StepBuilder<TokenizeAndClassifyGrm> {
  Res Create(const sarno::Params&, const Refs& refs, sarno::ResourceManager* manager,
             const std::string&, std::unique_ptr<TokenizeAndClassifyGrm>* out) override {
    const GrmManager* grammar;
    const Lexicon* lexicon;
    TextnormParams params;
    const Utf8UtilsResource* utf8_utils;
    const Phonology* phonology;
    RETURN_IF_FAILED(manager->GetResource(refs.grm_far_ref(), &grammar));
    RETURN_IF_FAILED(GetLexicon(*manager, refs, &lexicon));
    RETURN_IF_FAILED(GetTextnormParams(*manager, refs, &params));
    RETURN_IF_FAILED(manager->GetResource(refs.utf8_utils_ref(), &utf8_utils));
    RETURN_IF_FAILED(GetPhonology(*manager, refs, &phonology));
    const MorphosyntacticFeatureMap* feature_map = nullptr;
    if (refs.has_morph_feature_mapping_ref()) {
      RETURN_IF_FAILED(manager->GetResource(refs.morph_feature_mapping_ref(), &feature_map));
    }
    auto algorithm = std::make_unique<TokenizeAndClassifyGrm>();
    // Set-up converts look-ahead rules in place, once, before any step of the voice runs; it is the
    // only writer the grammar ever has.
    if (!algorithm->Init(params, phonology, lexicon, feature_map,
                         const_cast<GrmManager*>(grammar))) {
      return Res(sarno::kStatusProcessingFailed, "Failed to initialize data!");
    }
    *out = std::move(algorithm);
    return Res();
  }
};

class VerbalizeGrmResourceBuilder : public StepBuilder<VerbalizeGrm> {
  Res Create(const sarno::Params&, const Refs& refs, sarno::ResourceManager* manager,
             const std::string&, std::unique_ptr<VerbalizeGrm>* out) override {
    const GrmManager* grammar;
    const Phonology* phonology;
    const Lexicon* lexicon;
    TextnormParams params;
    RETURN_IF_FAILED(manager->GetResource(refs.grm_far_ref(), &grammar));
    RETURN_IF_FAILED(GetPhonology(*manager, refs, &phonology));
    RETURN_IF_FAILED(GetLexicon(*manager, refs, &lexicon));
    RETURN_IF_FAILED(GetTextnormParams(*manager, refs, &params));
    // The serialisation spec is optional: a voice without one verbalises by reflection.
    const SerializeSpec* spec = nullptr;
    if (!manager->GetResource(refs.serialization_spec_ref(), &spec).ok()) spec = nullptr;
    auto algorithm = std::make_unique<VerbalizeGrm>();
    if (!algorithm->Init(grammar, params, phonology, lexicon, spec)) {
      return Res(sarno::kStatusProcessingFailed, "Failed to initialize algorithm!");
    }
    *out = std::move(algorithm);
    return Res();
  }
};

class TransliterateGrmResourceBuilder : public StepBuilder<TransliterateGrm> {
  Res Create(const sarno::Params&, const Refs& refs, sarno::ResourceManager* manager,
             const std::string&, std::unique_ptr<TransliterateGrm>* out) override {
    const GrmManager* grammar;
    TextnormParams params;
    const Lexicon* lexicon;
    RETURN_IF_FAILED(manager->GetResource(refs.grm_far_ref(), &grammar));
    RETURN_IF_FAILED(GetTextnormParams(*manager, refs, &params));
    RETURN_IF_FAILED(GetLexicon(*manager, refs, &lexicon));
    auto algorithm = std::make_unique<TransliterateGrm>();
    if (!algorithm->Init(params, lexicon, grammar)) {
      return Res(sarno::kStatusProcessingFailed, "Failed to initialize algorithm!");
    }
    *out = std::move(algorithm);
    return Res();
  }
};

// Owns its rewriter, which runs before anything is shared.
class RewriteGrmStream : public UtteranceUpdatingStream {
 protected:
  Res InitResources(const Refs& refs) override {
    const GrmManager* grammar;
    TextnormParams params;
    RETURN_IF_FAILED(resource_manager()->GetResource(refs.grm_far_ref(), &grammar));
    RETURN_IF_FAILED(GetTextnormParams(*resource_manager(), refs, &params));
    if (!rewrite_.Init(params, grammar)) {
      return Res(sarno::kStatusInvalidParams, "Failed to initialize rewrite!");
    }
    return Res();
  }

  bool UpdateUtterance(Utterance* utterance) override {
    return rewrite_.Process(utterance, session_params().generate_diagnostics());
  }

 private:
  RewriteGrm rewrite_;
};

class HomographDefinitionsLoader : public ProtoResource<HomographDefinitions> {
 public:
  using Value = HomographDefinitionsResource;

  std::unique_ptr<Value> Release() { return std::move(resource_); }

 private:
  Res AfterLoad() override {
    resource_ = std::make_unique<HomographDefinitionsResource>(*proto_);
    return Res();
  }

  std::unique_ptr<HomographDefinitionsResource> resource_;
};

struct HomographDefinitionsResourceResourceBuilder
    : ProtoResourceBuilder<HomographDefinitionsLoader> {
  HomographDefinitionsResourceResourceBuilder()
      : ProtoResourceBuilder("HomographDefinitionsResource") {}
};

class ResolveHomographsSimpleResourceBuilder : public StepBuilder<ResolveHomographsSimple> {
  Res Create(const sarno::Params&, const Refs& refs, sarno::ResourceManager* manager,
             const std::string&, std::unique_ptr<ResolveHomographsSimple>* out) override {
    const HomographDefinitionsResource* homographs;
    const Utf8UtilsResource* utf8_utils;
    TextnormParams params;
    RETURN_IF_FAILED(manager->GetResource(refs.basic_homographs_ref(), &homographs));
    RETURN_IF_FAILED(manager->GetResource(refs.utf8_utils_ref(), &utf8_utils));
    RETURN_IF_FAILED(GetTextnormParams(*manager, refs, &params));
    auto algorithm = std::make_unique<ResolveHomographsSimple>();
    algorithm->Init(homographs->all(), params);
    *out = std::move(algorithm);
    return Res();
  }
};

class ResolveTokenHomographsResourceBuilder : public StepBuilder<ResolveTokenHomographs> {
  Res Create(const sarno::Params&, const Refs& refs, sarno::ResourceManager* manager,
             const std::string&, std::unique_ptr<ResolveTokenHomographs>* out) override {
    const GrmManager* grammar;
    const HomographDefinitionsResource* homographs;
    RETURN_IF_FAILED(manager->GetResource(refs.grm_far_ref(), &grammar));
    RETURN_IF_FAILED(manager->GetResource(refs.basic_homographs_ref(), &homographs));
    auto algorithm = std::make_unique<ResolveTokenHomographs>();
    if (!algorithm->Init(grammar, homographs->without_features())) {
      return Res(sarno::kStatusProcessingFailed, "Failed to initialize algorithm!");
    }
    *out = std::move(algorithm);
    return Res();
  }
};

using RomanNumeralContextWordsResourceBuilder = MessageResourceBuilder<RomanNumeralContextWords>;

class ClassifyRomanNumeralsResourceBuilder : public StepBuilder<ClassifyRomanNumerals> {
  Res Create(const sarno::Params&, const Refs& refs, sarno::ResourceManager* manager,
             const std::string&, std::unique_ptr<ClassifyRomanNumerals>* out) override {
    const RomanNumeralContextWords* context_words;
    const GrmManager* grammar;
    RETURN_IF_FAILED(manager->GetResource(refs.roman_numeral_context_words_ref(), &context_words));
    RETURN_IF_FAILED(manager->GetResource(refs.grm_far_ref(), &grammar));
    auto algorithm = std::make_unique<ClassifyRomanNumerals>();
    if (!algorithm->Init(*context_words, grammar)) {
      return Res(sarno::kStatusInvalidParams, "Failed to initialize roman numerals");
    }
    *out = std::move(algorithm);
    return Res();
  }
};

class FeatureMapLoader : public ProtoResource<MorphosyntacticFeatureMapProto> {
 public:
  using Value = MorphosyntacticFeatureMap;

  std::unique_ptr<Value> Release() { return std::move(map_); }

 private:
  Res AfterLoad() override {
    map_ = std::make_unique<MorphosyntacticFeatureMap>();
    map_->Init(*proto_);
    return Res();
  }

  std::unique_ptr<MorphosyntacticFeatureMap> map_;
};

struct MorphosyntacticFeatureMapResourceBuilder : ProtoResourceBuilder<FeatureMapLoader> {
  MorphosyntacticFeatureMapResourceBuilder() : ProtoResourceBuilder("MorphosyntacticFeatureMap") {}
};

using TokenizeAndClassifyGrmStream =
    AlgorithmStream<TokenizeAndClassifyGrm, &Refs::tokenize_and_classify_grm_algo_ref,
                    Required<Phonology, &Refs::phonology_ref>>;
using VerbalizeGrmStream = AlgorithmStream<VerbalizeGrm, &Refs::verbalize_grm_algo_ref>;
using ResolveHomographsSimpleStream =
    AlgorithmStream<ResolveHomographsSimple, &Refs::resolve_homographs_simple_algo_ref>;
using ResolveTokenHomographsStream =
    AlgorithmStream<ResolveTokenHomographs, &Refs::resolve_token_homographs_algo_ref>;
using ClassifyRomanNumeralsGrmStream =
    AlgorithmStream<ClassifyRomanNumerals, &Refs::classify_roman_numerals_grm_algo_ref>;
using TransliterateGrmStream = AlgorithmStream<TransliterateGrm, &Refs::transliterate_grm_algo_ref>;

REGISTER_CLASS(TokenizeAndClassifyGrmResourceBuilder);
REGISTER_CLASS(TokenizeAndClassifyGrmStream);
REGISTER_CLASS(VerbalizeGrmResourceBuilder);
REGISTER_CLASS(VerbalizeGrmStream);
REGISTER_CLASS(MorphosyntacticFeatureMapResourceBuilder);
REGISTER_CLASS(RewriteGrmStream);
REGISTER_CLASS(RomanNumeralContextWordsResourceBuilder);
REGISTER_CLASS(ClassifyRomanNumeralsResourceBuilder);
REGISTER_CLASS(ClassifyRomanNumeralsGrmStream);
REGISTER_CLASS(HomographDefinitionsResourceResourceBuilder);
REGISTER_CLASS(ResolveHomographsSimpleResourceBuilder);
REGISTER_CLASS(ResolveHomographsSimpleStream);
REGISTER_CLASS(ResolveTokenHomographsResourceBuilder);
REGISTER_CLASS(ResolveTokenHomographsStream);
REGISTER_CLASS(TransliterateGrmResourceBuilder);
REGISTER_CLASS(TransliterateGrmStream);

}  // namespace
}  // namespace speech::tts
