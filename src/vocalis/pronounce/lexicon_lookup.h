// Finding a word's lexicon entry, as both pronunciation generations do: the sentence's own entries
// by id and then by spelling, a cross-lingual lexicon when the word's markup forces it, the voice's
// lexicon by id, and a cross-lingual lexicon that the markup only suggests. Afterwards a function
// word gets the variant that its lexical syntax asks for.
#pragma once

#include <string>

#include "vocalis/lexicon/lexicon.h"
#include "vocalis/lexicon/multi_lexicon.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/schemas/textnorm/textnorm_diagnostics.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

class LexiconLookup {
 public:
  // The cross-lingual lexicons may be null. All must outlive the look-up.
  void Init(const Phonology* phonology, const Lexicon* lexicon, const MultiLexicon* cross_lingual);

  // Fills `entry` and returns true when a lexicon knows the word. A word found in a cross-lingual
  // lexicon without an id gets one. Diagnostics lines go under `component` into `record`.
  bool FindEntry(const Utterance& utterance, Word* word, LexicalWord* entry,
                 const std::string& component, TextnormDiagnostics* record) const;

  // What a function word whose entry lacks the first function variant gets.
  enum class MissingVariant {
    kKeep,          // Its variant stays; an ERROR is logged.
    kFirstVariant,  // The entry's first variant, in ascending order, with an ERROR.
  };
  // Sets the word's variant from the entry's lexical syntax, unless the variant was forced.
  void ChooseVariant(const LexicalWord& entry, MissingVariant missing, Word* word,
                     const std::string& component, TextnormDiagnostics* record) const;

  bool LookupCrossLingual(const Word& word, const CrossLingual& hints, LexicalWord* entry) const;

  LexicalWord NewEntry() const { return LexicalWord(&phonology_->GetLegalVowels()); }
  bool FindUserEntryById(const Utterance& utterance, const std::string& id,
                         LexicalWord* entry) const;
  std::vector<LexicalWord> FindUserEntriesBySpelling(const Utterance& utterance,
                                                     const std::string& spelling) const;

  const Phonology* phonology() const { return phonology_; }
  const Lexicon* lexicon() const { return lexicon_; }
  const std::string& first_function_variant() const { return first_function_variant_; }
  const std::string& second_function_variant() const { return second_function_variant_; }

 private:
  // The say that the word came from, through its token; null when a link is missing.
  static const Say* FindSay(const Utterance& utterance, const Word& word);
  // The id of a word found in a cross-lingual lexicon.
  void SetCrossLingualId(Word* word) const;

  const Phonology* phonology_ = nullptr;
  const Lexicon* lexicon_ = nullptr;
  const MultiLexicon* cross_lingual_ = nullptr;
  std::string first_function_variant_;   // The locale and ".0".
  std::string second_function_variant_;  // The locale and ".1".
};

}  // namespace speech::tts
