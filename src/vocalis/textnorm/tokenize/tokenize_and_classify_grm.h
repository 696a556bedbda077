// The first text step: turns the markup sentence of an utterance into its tokens. Free text is
// rewritten by the language's tokenising grammar into a token description that ProtobufParser
// reads; markup that already names words, pauses or semiotic values becomes tokens directly. Every
// token is then typed with the help of the lexicon. The token list opens and closes with a phrase
// break.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vocalis/lexicon/lexicon.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/schemas/textnorm/textnorm_params.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/grm_algorithm.h"
#include "vocalis/textnorm/tokens/morphosyntactic_feature_map.h"

namespace speech::tts {

class TokenizeAndClassifyGrm : public GrmAlgorithm {
 public:
  TokenizeAndClassifyGrm() : GrmAlgorithm("tokenize_and_classify_grm") {}

  // Needs the rule "TOKENIZE_AND_CLASSIFY" and every listed tokenisation rule. A rule stored as an
  // input look-ahead transducer is converted here, once, in the manager, which nothing else may
  // use meanwhile. The feature map may be null; the rest must outlive the step. The voice's UTF-8
  // utility object is not taken: lower-casing, the only step that is handed it, ignores it.
  bool Init(const TextnormParams& params, const Phonology* phonology, const Lexicon* lexicon,
            const MorphosyntacticFeatureMap* feature_map, GrmManager* manager);

  // False at the first say that cannot be tokenised; the tokens before it stay.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

  // Tokenises one free text at the end of the token list. A text that does not open or close the
  // sentence is read with "<pre></pre>" before or after it.
  bool TokenizeText(const std::string& text, TextnormLevel level, bool is_first, bool is_last,
                    Utterance* utterance, TextnormDiagnostics* record) const;

 private:
  struct LevelRule {
    std::string name;
    GrmCore::Relabel relabel;
  };
  static constexpr int kLevels = 3;  // TEXTNORM_BASIC to TEXTNORM_ALL.

  bool AddRule(const FstRule& rule, GrmManager* manager);
  bool ProcessSay(const Say& say, int index, bool is_last, Utterance* utterance,
                  TextnormDiagnostics* record) const;
  bool AddMarkupWord(const std::string& id, const std::string& variant,
                     const std::string& token_name, bool from_words, Utterance* utterance,
                     TextnormDiagnostics* record) const;
  void TypeTokens(Utterance* utterance, TextnormDiagnostics* record) const;
  void ResolveStressMarkedWords(Utterance* utterance) const;

  const Phonology* phonology_ = nullptr;
  const Lexicon* lexicon_ = nullptr;
  const MorphosyntacticFeatureMap* feature_map_ = nullptr;
  std::array<std::vector<LevelRule>, kLevels> rules_;
  nlp_fst::StdVectorFst boundary_;  // Reads nothing and writes "<pre></pre>".
};

}  // namespace speech::tts
