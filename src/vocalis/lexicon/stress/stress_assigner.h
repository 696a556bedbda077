// Stress for pronunciations that have none, such as those that grapheme-to-phoneme conversion
// makes. The default assigner marks one primary stress per word, where the language's stress
// triggers, orthographic stress letters or primary-marking vowels put it, and on the first
// stressable vowel otherwise; every other stressable vowel becomes secondary and every unstressable
// one unstressed.
#pragma once

#include <set>
#include <string>

#include "vocalis/lexicon/phonology/phonology.h"

namespace speech::tts {

class StressAssigner {
 public:
  virtual ~StressAssigner() = default;

  // Copies `input` to `output`, which may be the same object, with stress. This one gives the
  // first syllable primary stress and every other one secondary, and never fails.
  virtual bool AssignStress(const LexicalPronunciation& input, const std::string& spelling,
                            LexicalPronunciation* output) const;
};

class DefaultStressAssigner : public StressAssigner {
 public:
  // False when the phonology does not initialise.
  bool Init(const PhonologyDefinitions& definitions);

  // `output` must know the language's vowels, as a pronunciation of its phonology does. Logs and
  // returns false when the pronunciation has no vowel, or more than one primary-marking vowel that
  // cannot be normalised.
  bool AssignStress(const LexicalPronunciation& input, const std::string& spelling,
                    LexicalPronunciation* output) const override;

  // The same on the tokens of a pronunciation's text: phonemes and "." between syllables, with a
  // stress digit appended to each vowel.
  bool AssignStressToTokens(const Phonemes& tokens, const std::string& spelling,
                            Phonemes* stressed) const;

 private:
  // The syllable that each rule wants stressed, from 1, or 0 for none. The orthographic rule gives
  // -1 when the spelling has no stress letter, which leaves the choice to the triggers.
  int PrimaryMarkingTarget(const std::string& plain_text, Phonemes* tokens, bool* failed) const;
  int OrthographicTarget(const Phonemes& tokens, const std::string& spelling) const;
  int TriggerTarget(const std::string& plain_text, const std::vector<bool>& stressable_at,
                    int num_syllables) const;

  bool IsStressable(const std::string& token) const { return stressable_vowels_.count(token) > 0; }
  bool IsUnstressed(const std::string& token) const { return unstressed_vowels_.count(token) > 0; }

  Phonology phonology_;
  std::set<int> stresses_;
  std::set<std::string> stressable_vowels_;  // Those that may take primary or secondary stress.
  std::set<std::string> unstressed_vowels_;
  std::set<std::string> ambiguous_vowels_;  // In both of the sets above.
  std::set<std::string> orthographic_stress_letters_;
  std::set<std::string> primary_marking_vowels_;  // Those that only primary stress allows.
  std::string primary_mark_;
  std::string secondary_mark_;
  std::string unstressed_mark_;  // Empty when no vowel is unstressed.
};

}  // namespace speech::tts
