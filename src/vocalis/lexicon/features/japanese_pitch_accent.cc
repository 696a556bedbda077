#include "vocalis/lexicon/features/japanese_pitch_accent.h"

#include <vector>

#include "vocalis/lexicon/features/utterance_items.h"

namespace speech::tts {
namespace {

constexpr int kUnset = -1;
constexpr int kNoOffset = -1073741823;

class PitchAccentPhrases {
 public:
  explicit PitchAccentPhrases(const UtteranceItems& items) : items_(items) {}

  bool IsPhraseStart(int word) const {
    return items_.IsSilenceWord(word) || items_.structure().words(word).pitch_accent_phrase_start();
  }

  int Morae(int word) const {
    if (items_.IsSilenceWord(word)) return 0;
    return items_.LastSyllableOfWord(word) - items_.FirstSyllableOfWord(word) + 1;
  }

  // The morae of the words from `first` up to `end`, exclusive.
  int MoraeBetween(int first, int end) const {
    int sum = 0;
    for (int word = first; word < end; ++word) sum += Morae(word);
    return sum;
  }

  std::vector<int> Preceding() const {
    std::vector<int> preceding(items_.num_syllables(), kUnset);
    int sum = 0;
    for (int s = 0; s < items_.num_syllables(); ++s) {
      const int word = items_.WordOfSyllable(s);
      if (!items_.HasWord(word)) continue;
      const int first = items_.FirstSyllableOfWord(word);
      if (s == first) {
        if (IsPhraseStart(word)) {
          sum = 0;
        } else if (word > 0) {
          sum = items_.IsSilenceWord(word - 1) ? 0 : sum + Morae(word - 1);
        }
      }
      preceding[s] = sum + s - first;
    }
    return preceding;
  }

  std::vector<int> Succeeding() const {
    std::vector<int> succeeding(items_.num_syllables(), kUnset);
    int sum = 0;
    for (int s = items_.num_syllables() - 1; s >= 0; --s) {
      const int word = items_.WordOfSyllable(s);
      if (!items_.HasWord(word)) continue;
      const int last = items_.LastSyllableOfWord(word);
      if (s == last) {
        if (word == items_.num_words() - 1 || IsPhraseStart(word + 1)) {
          sum = 0;
        } else {
          sum += Morae(word + 1);
        }
      }
      succeeding[s] = sum + last - s;
    }
    return succeeding;
  }

  // Each mora's distance from its phrase's nucleus: 0 on it, negative before it.
  std::vector<int> NucleusOffsets() const {
    std::vector<int> offsets(items_.num_syllables(), kNoOffset);
    int nucleus = kUnset;
    for (int s = 0; s < items_.num_syllables(); ++s) {
      const int word = items_.WordOfSyllable(s);
      if (!items_.HasWord(word)) continue;
      const int first = items_.FirstSyllableOfWord(word);
      if (s == first && IsPhraseStart(word)) nucleus = FindNucleus(word);
      if (nucleus == kUnset) continue;
      const int accent = items_.structure().words(nucleus).pitch_accent();
      const int before = s - first;
      const int after = items_.LastSyllableOfWord(word) - s;
      if (word < nucleus) {
        offsets[s] = -(accent + MoraeBetween(word + 1, nucleus) + after);
      } else if (word == nucleus) {
        offsets[s] = before + 1 - accent;
      } else {
        offsets[s] = Morae(nucleus) - accent + MoraeBetween(nucleus + 1, word) + before + 1;
      }
    }
    return offsets;
  }

 private:
  // The first accented word of the phrase that begins at `start`.
  int FindNucleus(int start) const {
    for (int word = start; word < items_.num_words(); ++word) {
      if (word != start && IsPhraseStart(word)) break;
      if (items_.structure().words(word).pitch_accent() != 0) return word;
    }
    return kUnset;
  }

  const UtteranceItems& items_;
};

}  // namespace

void SetJapaneseSyllableFeatures(const Phonology& phonology, Utterance* utterance) {
  const std::string& language = phonology.GetDefinitions().language();
  if (!language.empty() && language != "ja") return;
  LinguisticStructure* structure = utterance->mutable_linguistic();
  const UtteranceItems items(*structure, phonology);
  const PitchAccentPhrases phrases(items);
  const std::vector<int> preceding = phrases.Preceding();
  const std::vector<int> succeeding = phrases.Succeeding();
  const std::vector<int> offsets = phrases.NucleusOffsets();

  for (int s = 0; s < items.num_syllables(); ++s) {
    const int word = items.WordOfSyllable(s);
    Syllable& syllable = *structure->mutable_syllables(s);
    if (!items.HasWord(word) || items.IsSilenceWord(word)) {
      syllable.set_stress(UNSPECIFIED_STRESS);
      continue;
    }
    Syllable::JapaneseSyllableLinguisticFeatures features;
    if (preceding[s] != kUnset) {
      features.set_number_of_preceding_morae_in_pitch_accent_phrase(preceding[s]);
    }
    if (succeeding[s] != kUnset) {
      features.set_number_of_succeeding_morae_in_pitch_accent_phrase(succeeding[s]);
    }
    const bool has_offset = offsets[s] != kNoOffset;
    if (has_offset && offsets[s] <= 0) {
      features.set_number_of_preceding_morae_to_pitch_accent_nuclear(-offsets[s]);
    }
    if (has_offset && offsets[s] >= 0) {
      features.set_number_of_succeeding_morae_to_pitch_accent_nuclear(offsets[s]);
    }
    syllable.mutable_japanese_linguistic_features()->MergeFrom(features);

    // Low on a phrase's first mora unless the accent falls there, and after the nucleus.
    const Word& owner = structure->words(word);
    const bool low_start = s == items.FirstSyllableOfWord(word) &&
                           owner.pitch_accent_phrase_start() && owner.pitch_accent() != 1;
    const bool after_nucleus = has_offset && offsets[s] > 0;
    syllable.set_stress(low_start || after_nucleus ? UNSTRESSED : PRIMARY);
  }
}

}  // namespace speech::tts
