// Pronunciation for languages whose pronunciation depends on more than the word: each word gets
// the entry that the lexicons know, the words pass as a PronUtterance through the voice's optional
// rules "PARSER_MARKUP" (components, marks, variants) and "POSTLEXICAL_MARKUP" (changes across
// words), components still without phonemes are filled from the lexicons or the generator, and
// words left without a pronunciation merge into a neighbour.
#pragma once

#include <string>
#include <vector>

#include "vocalis/pronounce/pronounce.h"
#include "vocalis/schemas/pronounce/pronounce.pb.h"

namespace speech::tts {

class PronounceGrm : public Pronounce {
 public:
  PronounceGrm() : Pronounce("pronounce_grm") {}

  // Converts a rule stored as an input look-ahead transducer, once, in the manager, which nothing
  // else may use meanwhile. With `lexical_precedence`, words that a lexicon knows pass no rule.
  bool Init(const Phonology* phonology, const Lexicon* lexicon,
            const PronunciationGenerator* generator, GrmManager* manager, bool lexical_precedence,
            const MultiLexicon* cross_lingual);

  bool Process(Utterance* utterance, bool collect_diagnostics) const override;

 private:
  bool PrepareRule(GrmManager* manager, const std::string& rule);
  bool ApplyMessageRule(const std::string& rule, const google::protobuf::Message& input,
                        google::protobuf::Message* output, TextnormDiagnostics* record) const;
  bool PopulateComponent(const LexicalWord& entry, const Utterance& utterance, Word* word,
                         PronWord* pron_word, int component, TextnormDiagnostics* record) const;
  void ResolveComponents(const std::vector<LexicalWord>& entries, Utterance* utterance,
                         PronUtterance* pron, TextnormDiagnostics* record) const;
  bool FillUtterance(const PronUtterance& pron, Utterance* utterance) const;
  // The id, with `suffix` when the voice's lexicon already has a word of that id.
  std::string DistinctId(const std::string& id, const char* suffix) const;

  std::string locale_prefix_;
  bool lexical_precedence_ = true;
};

}  // namespace speech::tts
