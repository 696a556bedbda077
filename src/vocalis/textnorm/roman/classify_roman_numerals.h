// Decides, after tokenising, which word tokens that spell a Roman numeral are read as numbers,
// and as which kind: the rule "ROMAN_NUMERAL" must turn the token's name into digits, and a context
// word of the voice's list must stand within its distance before or after it. The token becomes a
// cardinal, ordinal, year or digit with the features that the rule "MORPHOSYNTACTIC_FEATURES" and
// the context word give it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "vocalis/schemas/textnorm/roman_numeral_context_words.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/grm_algorithm.h"

namespace speech::tts {

class ClassifyRomanNumerals : public GrmAlgorithm {
 public:
  ClassifyRomanNumerals() : GrmAlgorithm("classify_roman_numerals") {}

  // Needs both rules. The context words are taken here, with the grammar, rather than copied in
  // beforehand: a step whose set-up fails is discarded either way, so nobody sees the difference.
  bool Init(const RomanNumeralContextWords& context_words, const GrmManager* manager);

  // Always true.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

 private:
  using Index = std::unordered_map<std::string, std::vector<const RomanNumeralContextWord*>>;

  // The rule applications are recorded in `record` when it is not null.
  std::string NumeralValue(const Token& token, TextnormDiagnostics* record) const;
  bool MatchContext(const Token& candidate, int distance, bool before, bool all_proper,
                    Token* numeral, TextnormDiagnostics* record) const;
  void Apply(const RomanNumeralContextWord& context, Token* numeral,
             TextnormDiagnostics* record) const;

  RomanNumeralContextWords context_words_;
  Index by_spelling_;
  Index by_text_;
  int max_distance_before_ = 0;
  int max_distance_after_ = 0;
};

}  // namespace speech::tts
