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
  // Keeps its own set-up of the phonology's definitions, the generator's syllabifier, rather than
  // the phonology itself. The phonology was loaded from those definitions, so for a loaded voice
  // this cannot fail, as the phonology's own set-up did not.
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
  // The flag and the utterance are not used. Like the syllabifier, it sets up the generator's
  // stress assigner from the phonology's definitions, which cannot fail for a loaded voice.
  bool Init(bool diagnostics, const Phonology* phonology, Utterance* utterance);

  bool Stress(const LexicalPronunciation& input, const std::string& spelling,
              LexicalPronunciation* output) override;

 private:
  DefaultStressAssigner assigner_;
};

}  // namespace speech::tts
