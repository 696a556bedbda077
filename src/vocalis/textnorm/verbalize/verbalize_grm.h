// Turns the classified tokens of an utterance into its words. Word tokens become words directly;
// semiotic tokens are written as text forms (by reflection, or by the voice's SerializeSpec) and
// read by the language's verbalising rules, whose spoken text is cut into words; punctuation and
// pauses become silence words. Each word is linked to its token and settled against the lexicon.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vocalis/lexicon/lexicon.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/schemas/textnorm/serialization_spec.pb.h"
#include "vocalis/schemas/textnorm/textnorm_params.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/grm_algorithm.h"
#include "vocalis/textnorm/tokens/spec_serializer.h"

namespace speech::tts {

class VerbalizeGrm : public GrmAlgorithm {
 public:
  VerbalizeGrm() : GrmAlgorithm("verbalize_grm") {}

  // Needs the rule "ALL" and every listed rule. The serialisation spec may be null unless the
  // parameters ask for the serialisation-spec serializer. All must outlive the step.
  bool Init(const GrmManager* manager, const TextnormParams& params, const Phonology* phonology,
            const Lexicon* lexicon, const SerializeSpec* spec);

  // A token that cannot be verbalised gives no words and is logged; the step goes on.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

  bool VerbalizeToken(const Token& token, Utterance* utterance, TextnormDiagnostics* record) const;

 private:
  // The acceptor of the token's text forms, read through the rules, printed.
  bool VerbalizeThroughGrammar(const Token& token, std::string* text,
                               TextnormDiagnostics* record) const;
  nlp_fst::StdVectorFst SerializeToken(const Token& token, Token* written) const;

  Word* AddWord(const Token& token, const std::string& spelling, Utterance* utterance) const;
  Word* AddTypedWord(const Token& token, Word::Type type, Utterance* utterance) const;
  void AddWords(const Token& token, const std::string& text, Utterance* utterance,
                TextnormDiagnostics* record) const;
  void SettleWord(const std::string& spelling, const std::string& variant, Word* word) const;
  void ApplyVariant(const std::string& variant, const LexicalWord& entry, Word* word) const;

  void AddPause(const Token& token, float duration, Utterance* utterance,
                TextnormDiagnostics* record) const;
  void AddPauseOfLength(const Token& token, Token::PauseLength length, Utterance* utterance,
                        TextnormDiagnostics* record) const;
  void AddPauseNamed(const Token& token, const std::string& name, Utterance* utterance,
                     TextnormDiagnostics* record) const;
  bool IsPauseProhibited(const Token& token, const Utterance& utterance) const;
  bool SplitStreetName(const Token& token, Utterance* utterance, TextnormDiagnostics* record) const;

  std::string default_variant_;
  std::string variant_prefix_;
  unsigned factorization_mask_ = 0;
  std::vector<FstRule> rules_;
  std::vector<TextnormParams::Pause> pauses_;
  std::set<std::string> duplicated_types_;
  bool use_spec_ = false;
  std::unique_ptr<Serializer> spec_serializer_;
  const Lexicon* lexicon_ = nullptr;
  const Phonology* phonology_ = nullptr;
};

// Whether a token that cannot be verbalised lets the step go on; on unless a developer turns it
// off.
void SetContinueOnVerbalizationFailure(bool on);

}  // namespace speech::tts
