// The second module's algorithm: turns the tokens of an utterance into words. A semiotic token is
// written as the acceptor of its text forms and read through the cascade of verbalising rules,
// whose spoken text is cut into words; lexicon words and unknown words become one word each;
// punctuation becomes silence words that carry pause lengths. Every word is linked to its token.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vocalis/lexicon/lexicon.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/modules/controller/tts_module.h"
#include "vocalis/modules/grammar/grm_algorithm.h"
#include "vocalis/schemas/textnorm/textnorm_params.pb.h"

namespace speech::fenra {

class VerbalizeGrm : public GrmAlgorithm {
 public:
  // Takes the manager over unless it is borrowed, whatever the outcome; a borrowed manager must
  // outlive the algorithm, which never deletes it. Needs the rule "ALL" and each listed
  // verbalisation rule with its parenthesis and reduplication rules; without a listed rule it
  // applies "ALL" alone, with "REDUP" and "PARENS" when the grammar has them. Without listed pauses
  // it uses "short" 0.05 s, "medium" 0.08 s, "long" 0.19 s and "none" 0 s. The phonology and the
  // lexicon must outlive the algorithm; the lexicon may be null.
  bool Setup(tts::GrmManager* manager, bool borrowed, const tts::TextnormParams& params,
             const tts::Phonology* phonology, const tts::Lexicon* lexicon);

  // A token that cannot be verbalised costs only its own words, after a log line; the utterance
  // with tokens gets at least two words, and its first and last words no pause length. Always
  // true.
  virtual bool Process(ModuleUtterance* utterance) const;

  // The spoken text of a semiotic token, or the empty text when a rule rejects it.
  std::string VerbalizeToken(const Token& token) const;

 private:
  // Adds the words that the token's type gives it; false for an unknown type, or for a word,
  // homograph or unknown word that lacks the id or spelling its word needs.
  bool AddWordsOfToken(int token_index, ModuleUtterance* utterance) const;
  // A new word under the token, with the default variant and the token's voice modification.
  Word* AddWord(int token_index, const std::string& spelling, ModuleUtterance* utterance) const;
  // The same with the type, and the token's spelling and spelling with stress.
  Word* AddTypedWord(int token_index, Word::Type type, ModuleUtterance* utterance) const;
  void AddPause(int token_index, float duration, ModuleUtterance* utterance) const;
  void AddPauseOfLength(int token_index, int length, ModuleUtterance* utterance) const;
  void AddPauseNamed(int token_index, const std::string& name, ModuleUtterance* utterance) const;
  void AddVerbalizedWords(int token_index, const std::string& verbalization,
                          ModuleUtterance* utterance) const;
  void ResolveWord(const std::string& text, const std::string& variant, Word* word) const;
  void ApplyVariant(const std::string& variant, const tts::LexicalWord& entry, Word* word) const;
  // The copy of the token that the rules read: without its links, kind and spelling, and with a
  // duplicated class in its duplicator.
  Token RuleInput(const Token& token) const;

  std::string default_variant_;
  std::string variant_prefix_;  // Language, "-", region and ".".
  unsigned factorization_ = 0;  // Bits of the number factorisations.
  std::vector<tts::FstRule> rules_;
  std::vector<tts::TextnormParams::Pause> pauses_;
  std::set<std::string> duplicated_;
  const tts::Lexicon* lexicon_ = nullptr;
  const tts::Phonology* phonology_ = nullptr;
};

}  // namespace speech::fenra
