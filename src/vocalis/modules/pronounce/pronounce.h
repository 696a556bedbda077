// The third module's algorithm: gives every word of an utterance a lexicon entry, from the
// utterance's user lexicon, the system lexicon or grapheme-to-phoneme generation, and writes the
// pronunciation of the word's variant under it as syllables and phonemes.
#pragma once

#include <memory>

#include "vocalis/lexicon/generator/pronunciation_generator.h"
#include "vocalis/lexicon/lexicon.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/modules/controller/tts_module.h"

namespace speech::fenra {

class Pronounce {
 public:
  Pronounce() = default;
  virtual ~Pronounce() = default;
  Pronounce(const Pronounce&) = delete;
  Pronounce& operator=(const Pronounce&) = delete;

  // The phonology, the lexicon and a borrowed generator must outlive the algorithm; a generator
  // that the algorithm owned is deleted, unless it is the one lent again, which the caller takes
  // back. Without a generator, words that no lexicon knows are pronounced as silence.
  void Setup(const tts::Phonology* phonology, const tts::Lexicon* lexicon,
             std::unique_ptr<const tts::PronunciationGenerator> generator);
  void Setup(const tts::Phonology* phonology, const tts::Lexicon* lexicon,
             const tts::PronunciationGenerator* borrowed_generator);

  // Leaves an utterance that already has phonemes alone. False at a word whose entry lacks the
  // word's variant; the words before it keep what they got.
  virtual bool Process(ModuleUtterance* utterance) const;

  // Appends the pronunciation's syllables and phonemes under the word. The next word's
  // pronunciation, or null, is for algorithms that join words.
  virtual bool AddPronunciation(ModuleUtterance* utterance, int word_index,
                                const tts::LexicalPronunciation& pronunciation,
                                const tts::LexicalPronunciation* next) const;

  // Finds or makes the word's entry; always true.
  virtual bool LookupWord(const ModuleUtterance& utterance, Word* word,
                          tts::LexicalWord* entry) const;

  // An entry from the generator, which renames the word after its spelling, or else the system
  // lexicon's silence.
  virtual void GeneratePronunciation(const ModuleUtterance& utterance, Word* word,
                                     tts::LexicalWord* entry) const;

 private:
  const tts::Phonology* phonology_ = nullptr;
  const tts::Lexicon* lexicon_ = nullptr;
  const tts::PronunciationGenerator* generator_ = nullptr;
  std::unique_ptr<const tts::PronunciationGenerator> owned_generator_;  // Null or `generator_`.
};

}  // namespace speech::fenra
