// The outermost members of a chain: they walk over the words of the utterance.
#pragma once

#include <memory>
#include <vector>

#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/pronounce/chain/pronounce_algorithm.h"

namespace speech::tts {

// Asks its word pronouncer for each word's entry and writes the pronunciation of the word's
// variant. A word without an entry is skipped; an entry without the word's variant stops the run.
class WordwisePhrasePronounce : public PronounceAlgorithm<PhrasePronounce> {
 public:
  WordwisePhrasePronounce() : PronounceAlgorithm("WordwisePhrasePronounce") {}

  bool Init(bool diagnostics, std::unique_ptr<WordPronounce> word_pronounce,
            const Phonology* phonology, Utterance* utterance);

  bool Pronounce() override;

 private:
  std::unique_ptr<WordPronounce> word_pronounce_;
  const Phonology* phonology_ = nullptr;
};

// Runs one phrase pronouncer, then each modifier in turn until one fails.
class PipelinePhrasePronounce : public PronounceAlgorithm<PhrasePronounce> {
 public:
  PipelinePhrasePronounce() : PronounceAlgorithm("PipelinePhrasePronounce") {}

  bool Init(bool diagnostics, std::unique_ptr<PhrasePronounce> inner,
            std::vector<std::unique_ptr<PhrasePronounceModifier>> modifiers, Utterance* utterance);

  bool Pronounce() override;

 private:
  std::unique_ptr<PhrasePronounce> inner_;
  std::vector<std::unique_ptr<PhrasePronounceModifier>> modifiers_;
};

// Hands the pronunciations of all words to a phrase sandhi rule and writes back what changed.
// Words that were left without syllables stay so.
class SandhiPhrasePronounceModifier : public PronounceAlgorithm<PhrasePronounceModifier> {
 public:
  SandhiPhrasePronounceModifier() : PronounceAlgorithm("SandhiPhrasePronounceModifier") {}

  bool Init(bool diagnostics, std::unique_ptr<PhraseSandhi> sandhi, Utterance* utterance);

  // Never fails.
  bool Modify() override;

 private:
  std::unique_ptr<PhraseSandhi> sandhi_;
};

}  // namespace speech::tts
