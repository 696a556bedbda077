// Pronounces Japanese words without a lexicon: every word id carries its hiragana reading and
// accent ("かさ_1"); the reading is cut into morae, one syllable each, and every mora gets its
// phonemes from the voice's mora table. The words' pitch accents, and the place of every mora in
// its accent phrase, follow.
#pragma once

#include <memory>

#include "vocalis/japanese/pronounce/japanese_pronounce_util.h"
#include "vocalis/pronounce/pronounce.h"

namespace speech::tts::japanese {

class JapanesePronounce : public Pronounce {
 public:
  JapanesePronounce() : Pronounce("japanese_pronounce") {}

  // Keeps a copy of the table; the phonology must outlive the step. Not while Process runs.
  // False only when the mora splitter's trie cannot be built: without it every reading would be
  // cut into single characters, and the step refuses to set up rather than mispronounce.
  bool Init(const Phonology* phonology, const MoraTable& table);

  // False at the first word without a reading: the words before it keep their syllables, and no
  // word gets phonemes. A mora missing from the table leaves its syllable without phonemes.
  bool Process(Utterance* utterance, bool collect_diagnostics) const override;

 private:
  bool AssignMoras(Utterance* utterance) const;
  void AssignPhonemes(Utterance* utterance) const;

  std::unique_ptr<JapanesePronounceUtil> util_;
};

// Appends one syllable per mora under word `index` and sets the word's pitch accent and its id to
// the bare reading. False, logged, when the id has no reading or the reading no morae.
bool AppendMoraSyllables(const JapanesePronounceUtil& morae, int index, Utterance* utterance,
                         const char* reading_failure);

// Appends the phonemes under syllable `index`.
void AppendPhonemes(const std::vector<std::string>& phonemes, int index, Utterance* utterance);

}  // namespace speech::tts::japanese
