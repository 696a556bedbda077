// The syllabifier and stresser of grapheme-to-phoneme generation, over the phonology's onset and
// coda clusters and its stress definitions: the same rules that the lexicon's own pronunciation
// generator follows.
#pragma once

#include "vocalis/lexicon/generator/syllabify.h"
#include "vocalis/lexicon/stress/stress_assigner.h"
#include "vocalis/pronounce/chain/pronounce_algorithm.h"

namespace speech::tts {

// Gives every vowel the longest onset that the language allows.
class MaxOnsetSyllabifier : public Syllabifier {
 public:
  // False when the phonology's definitions do not set up.
  bool Init(bool diagnostics, const Phonology* phonology);

  bool Syllabify(const std::vector<std::string>& phonemes, bool allow_foreign,
                 LexicalPronunciation* pronunciation) override;
  std::vector<std::string> Legalize(const std::vector<std::string>& phonemes,
                                    bool allow_foreign) override;

 private:
  speech::tts::Syllabify syllabify_;
};

// Stress from stress-marking vowels, the spelling's stress letters or the phonology's triggers.
class DefaultStresser : public Stresser {
 public:
  // The flag and the utterance are not used.
  bool Init(bool diagnostics, const Phonology* phonology, Utterance* utterance);

  bool Stress(const LexicalPronunciation& input, const std::string& spelling,
              LexicalPronunciation* output) override;

 private:
  DefaultStressAssigner assigner_;
};

}  // namespace speech::tts
