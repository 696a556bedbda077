// A lexicon entry for a word that no lexicon knows: its phonemes by grapheme-to-phoneme decoding,
// grouped into syllables, repaired where they break the phonotactics, checked, and stressed as the
// spelling marks or the stress assigner decides.
//
// Once initialised, a generator may serve any number of threads.
#pragma once

#include <memory>
#include <string>

#include "vocalis/lexicon/checker/lexicon_checker.h"
#include "vocalis/lexicon/g2p/g2p.h"
#include "vocalis/lexicon/generator/syllabify.h"
#include "vocalis/lexicon/stress/stress_assigner.h"

namespace speech::tts {

class PronunciationGenerator {
 public:
  explicit PronunciationGenerator(std::unique_ptr<G2p> g2p) : g2p_(std::move(g2p)) {}
  virtual ~PronunciationGenerator() = default;

  // Takes the syllabifier and the stress assigner, which the definitions must have initialised.
  // Logs and returns false when the checker cannot be initialised.
  bool Init(const PhonologyDefinitions& definitions, std::unique_ptr<Syllabify> syllabify,
            std::unique_ptr<StressAssigner> stress_assigner);

  // Makes `word`'s one spelling and one pronunciation, under the ids "xx.0" and "xx-YY.0" of the
  // language and locale. The spelling is read up to its first "_", without stress marks; those of
  // `spelling_with_stress` place the stress when they can. Logs and returns false, leaving the word
  // alone, when decoding gives nothing or a pronunciation that breaks the phonotactics. A
  // generator of another kind may make the word its own way.
  virtual bool Generate(const std::string& spelling, const std::string& spelling_with_stress,
                        LexicalWord* word) const;

  // The same with no stress marks, through whichever generator this is.
  bool Generate(const std::string& spelling, LexicalWord* word) const {
    return Generate(spelling, "", word);
  }

 private:
  std::string DecodingSpelling(const std::string& spelling) const;
  LexicalPronunciation Syllables(const Phonemes& phonemes) const;

  PhonologyDefinitions definitions_;
  std::unique_ptr<G2p> g2p_;
  std::unique_ptr<Syllabify> syllabify_;
  std::unique_ptr<StressAssigner> stress_assigner_;
  LexiconChecker checker_;
};

}  // namespace speech::tts
