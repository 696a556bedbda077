// Types the tokens that the Japanese tokenizer left untyped: the grammar rule "CLASSIFY" reads
// windows of up to three neighbouring tokens as one semiotic value (a number with its counter, a
// date); a token that no window fits is typed from the lexicon, or spelled, or read verbatim.
#pragma once

#include "vocalis/lexicon/lexicon.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/grm_algorithm.h"

namespace speech::tts::japanese {

class ClassifyGrm : public GrmAlgorithm {
 public:
  ClassifyGrm() : GrmAlgorithm("classify_grm") {}

  // Needs the rule "CLASSIFY". The manager, phonology and lexicon must outlive the step.
  bool Init(const GrmManager* manager, const Phonology* phonology, const Lexicon* lexicon);

  // False when a grammar result does not read as a token; the tokens before it keep their types.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

 private:
  // The width of the window that the grammar read from token `first`, or 0; -1 on failure.
  int ClassifyWindow(int first, Utterance* utterance, TextnormDiagnostics* record) const;
  void TypeFromLexicon(Token* token, TextnormDiagnostics* record) const;

  const Phonology* phonology_ = nullptr;
  const Lexicon* lexicon_ = nullptr;
};

}  // namespace speech::tts::japanese
