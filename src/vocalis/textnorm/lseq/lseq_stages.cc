// The letter-sequence classifier as a pipeline stage: "LseqClassifierResourceBuilder" builds the
// voice's one classifier, and "LseqClassifierStream" runs it on every utterance.
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/grammar/grm_manager.h"
#include "vocalis/textnorm/lseq/lseq_classifier.h"
#include "vocalis/textnorm/stages/algorithm_stream.h"
#include "vocalis/textnorm/stages/stage_resources.h"

namespace speech::tts {
namespace {

using Refs = ResourceReferenceParams;
using sarno::Res;

// The language part of a locale such as "en-US".
std::string Language(const std::string& locale) {
  return locale.substr(0, locale.find_first_of("-_"));
}

class LseqClassifierResourceBuilder : public CompoundResource<Refs, LseqClassifier> {
  Res Create(const sarno::Params&, const Refs& refs, sarno::ResourceManager* manager,
             const std::string&, std::unique_ptr<LseqClassifier>* out) override {
    const CompactRankerModel* model;
    const GrmManager* grammar;
    const Phonology* phonology;
    const Lexicon* lexicon;
    RETURN_IF_FAILED(manager->GetResource(refs.compact_ranker_model_ref(), &model));
    RETURN_IF_FAILED(manager->GetResource(refs.grm_far_ref(), &grammar));
    RETURN_IF_FAILED(GetPhonology(*manager, refs, &phonology));
    RETURN_IF_FAILED(GetLexicon(*manager, refs, &lexicon));
    // Of the phonology the classifier needs only the language, on which its domain rule depends.
    auto algorithm = std::make_unique<LseqClassifier>();
    if (!algorithm->Init(*model, Language(phonology->GetLocale()), lexicon, grammar)) {
      return Res(sarno::kStatusProcessingFailed, "Failed to initialize algorithm!");
    }
    *out = std::move(algorithm);
    return Res();
  }
};

using LseqClassifierStream = AlgorithmStream<LseqClassifier, &Refs::lseq_classifier_algo_ref>;

REGISTER_CLASS(LseqClassifierResourceBuilder);
REGISTER_CLASS(LseqClassifierStream);

}  // namespace
}  // namespace speech::tts
