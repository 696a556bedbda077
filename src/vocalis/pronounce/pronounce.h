// The first generation of pronunciation: after verbalising, each word gets one lexical entry and
// that entry's pronunciation becomes the word's syllables and phonemes. Entries come, in this
// order, from the sentence's own lexicon, a cross-lingual lexicon chosen by the word's language,
// the voice's lexicon, and last the grapheme-to-phoneme generator, which falls back to silence.
//
// The grammar, compound and language-specific pronouncers derive from this class and replace
// single steps.
#pragma once

#include <string>
#include <vector>

#include "vocalis/lexicon/generator/pronunciation_generator.h"
#include "vocalis/lexicon/lexicon.h"
#include "vocalis/lexicon/multi_lexicon.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/pronounce/lexicon_lookup.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/grm_algorithm.h"

namespace speech::tts {

class Pronounce : public GrmAlgorithm {
 public:
  Pronounce() : Pronounce("pronounce") {}

  // The generator and the cross-lingual lexicons may be null. All must outlive the step.
  bool Init(const Phonology* phonology, const Lexicon* lexicon,
            const PronunciationGenerator* generator, const MultiLexicon* cross_lingual);

  // True when every word got a pronunciation, and when the utterance already had phonemes, which
  // it leaves alone. A word whose entry lacks its variant stops the step with false.
  virtual bool Process(Utterance* utterance, bool collect_diagnostics) const;

  // Appends the pronunciation's syllables and phonemes under the word. The next word's
  // pronunciation, or null, is for pronouncers that join words.
  virtual bool AddPronunciation(Utterance* utterance, Word* word,
                                const LexicalPronunciation& pronunciation,
                                const LexicalPronunciation* next) const;

  // Finds the word's entry; with `allow_fallback` one is always made.
  virtual bool PopulateEntry(const Utterance& utterance, Word* word, LexicalWord* entry,
                             TextnormDiagnostics* record, bool allow_fallback) const;

  // An entry from the generator, or the silence entry.
  virtual void FallbackPopulateEntry(const Utterance& utterance, Word* word, LexicalWord* entry,
                                     TextnormDiagnostics* record) const;

 protected:
  explicit Pronounce(std::string name) : GrmAlgorithm(std::move(name)) {}

  void SelectFunctionWordVariant(const LexicalWord& entry, Word* word) const {
    lookup_.ChooseVariant(entry, LexiconLookup::MissingVariant::kKeep, word, name(), nullptr);
  }
  // The sentence's first entry with the id that populates.
  bool FindUserEntryById(const Utterance& utterance, const std::string& id,
                         LexicalWord* entry) const {
    return lookup_.FindUserEntryById(utterance, id, entry);
  }
  // Every entry of the sentence, in its order, that has the spelling and populates; each once.
  std::vector<LexicalWord> FindUserEntriesBySpelling(const Utterance& utterance,
                                                     const std::string& spelling) const {
    return lookup_.FindUserEntriesBySpelling(utterance, spelling);
  }
  // The word's spelling in the lexicon of its detected language, then of each hint in turn.
  bool LookupCrossLingual(const Word& word, const CrossLingual& hints, LexicalWord* entry) const {
    return lookup_.LookupCrossLingual(word, hints, entry);
  }
  // The sentence's lexicon by id, then the voice's.
  bool LookupWord(const Utterance& utterance, const std::string& id, LexicalWord* entry) const;

  LexicalWord NewEntry() const { return lookup_.NewEntry(); }

  const Phonology* phonology() const { return lookup_.phonology(); }
  const Lexicon* lexicon() const { return lookup_.lexicon(); }
  const PronunciationGenerator* generator() const { return generator_; }

 private:
  LexiconLookup lookup_;
  const PronunciationGenerator* generator_ = nullptr;
};

}  // namespace speech::tts
