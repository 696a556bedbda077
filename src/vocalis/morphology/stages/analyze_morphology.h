// The text step that analyses the words of the tokens' names in context: each analysed word's
// feature text goes into its token's syntax, and a semiotic token's class takes the grammatical
// features that agree with its context (case, number, gender), so that it can be verbalised in
// the right form.
#pragma once

#include <memory>
#include <string>

#include "vocalis/morphology/analyzer/sequence_analyzer.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/textnorm_algorithm.h"
#include "vocalis/textnorm/tokens/morphosyntactic_feature_map.h"

namespace speech::tts {

class AnalyzeMorphology : public TextnormAlgorithm {
 public:
  AnalyzeMorphology() : TextnormAlgorithm("analyze_morphology") {}

  // The map must outlive the step. The stress marks are taken off words before analysis.
  void Init(std::shared_ptr<const nlp::morphology::BaseSequenceAnalyzer> analyzer,
            const MorphosyntacticFeatureMap* feature_map, std::string stress_mark,
            std::string secondary_stress_mark);

  // False, with an ERROR line, for a token name that is not UTF-8; what was written stays.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

  // Replaces the features of the token's class with those that the map makes of the analysis and
  // of the features it had.
  static void ApplyFeaturesForSemioticToken(const nlp::morphology::Analysis& analysis,
                                            const MorphosyntacticFeatureMap& feature_map,
                                            Token* token);

 private:
  std::shared_ptr<const nlp::morphology::BaseSequenceAnalyzer> analyzer_;
  const MorphosyntacticFeatureMap* feature_map_ = nullptr;
  std::string stress_mark_;
  std::string secondary_stress_mark_;
};

}  // namespace speech::tts
