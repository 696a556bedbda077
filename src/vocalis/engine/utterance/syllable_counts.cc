#include "vocalis/engine/utterance/syllable_counts.h"

#include <algorithm>
#include <cstdlib>

#include "vocalis/engine/utterance/links.h"
#include "vocalis/engine/utterance/word_classes.h"

namespace speech::tts {
namespace {

constexpr int kBackward = -1;
constexpr int kForward = 1;

bool HasStressIn(const google::protobuf::RepeatedField<int>& stresses, const Syllable& syllable) {
  return std::find(stresses.begin(), stresses.end(), syllable.stress()) != stresses.end();
}

// A syllable whose parent names no word counts as outside every phrase, like one of a silence word:
// its links come from the utterance, and indexing the words with them would read out of bounds.
const Word* WordOf(const LinguisticStructure& structure, const Syllable* syllable) {
  if (syllable == nullptr || !IsIndexOf(structure.words(), ParentIndex(*syllable))) return nullptr;
  return &structure.words(ParentIndex(*syllable));
}

bool IsSpoken(const LinguisticStructure& structure, const Syllable* syllable) {
  const Word* word = WordOf(structure, syllable);
  return word != nullptr && !IsSilenceWord(*word);
}

// The stressed, or accented, syllables on one side of a syllable within its phrase.
struct StressesInPhrase {
  int count = 0;
  int distance_to_nearest = 0;
};

StressesInPhrase ScanPhrase(int step, bool accented_only, const LinguisticStructure& structure,
                            const Syllable* syllable, const PhonologyDefinitions& definitions) {
  StressesInPhrase found;
  if (!IsSpoken(structure, syllable)) return found;
  const int position = OwnIndex(*syllable);
  // Nor is a syllable counted whose own index lies outside the syllables, for the same reason.
  if (!IsIndexOf(structure.syllables(), position)) return found;

  for (int i = position + step; i > 0 && i < structure.syllables_size() - 1; i += step) {
    const Syllable& other = structure.syllables(i);
    if (!IsSpoken(structure, &other)) break;
    const bool counts = accented_only ? IsAccentedSyllable(structure, &other, definitions)
                                      : IsStressedSyllable(other, definitions);
    if (counts && ++found.count == 1) found.distance_to_nearest = std::abs(i - position);
  }
  return found;
}

int DistanceToStressed(int step, bool accented_only, const LinguisticStructure& structure,
                       const Syllable* syllable, const PhonologyDefinitions& definitions) {
  if (syllable == nullptr || OwnIndex(*syllable) <= 0 || ParentIndex(*syllable) <= 0) return 0;
  return ScanPhrase(step, accented_only, structure, syllable, definitions).distance_to_nearest;
}

}  // namespace

bool HasPrimaryStress(const Syllable& syllable, const PhonologyDefinitions& definitions) {
  return HasStressIn(definitions.primary_stress(), syllable);
}

bool IsStressedSyllable(const Syllable& syllable, const PhonologyDefinitions& definitions) {
  return HasPrimaryStress(syllable, definitions) ||
         HasStressIn(definitions.secondary_stress(), syllable);
}

bool IsAccentedSyllable(const LinguisticStructure& structure, const Syllable* syllable,
                        const PhonologyDefinitions& definitions) {
  const Word* word = WordOf(structure, syllable);
  return word != nullptr && IsProminentWord(*word) && HasPrimaryStress(*syllable, definitions);
}

int SyllablesToPreviousStressed(bool accented_only, const LinguisticStructure& structure,
                                const Syllable* syllable, const PhonologyDefinitions& definitions) {
  return DistanceToStressed(kBackward, accented_only, structure, syllable, definitions);
}

int SyllablesToNextStressed(bool accented_only, const LinguisticStructure& structure,
                            const Syllable* syllable, const PhonologyDefinitions& definitions) {
  return DistanceToStressed(kForward, accented_only, structure, syllable, definitions);
}

int PrecedingStressedInPhrase(bool accented_only, const LinguisticStructure& structure,
                              const Syllable* syllable, const PhonologyDefinitions& definitions) {
  return ScanPhrase(kBackward, accented_only, structure, syllable, definitions).count;
}

int SucceedingStressedInPhrase(bool accented_only, const LinguisticStructure& structure,
                               const Syllable* syllable, const PhonologyDefinitions& definitions) {
  return ScanPhrase(kForward, accented_only, structure, syllable, definitions).count;
}

int SyllablesToFootBoundary(bool previous, bool left, const LinguisticStructure& structure,
                            const Syllable* syllable) {
  if (!IsSpoken(structure, syllable)) return 0;
  const int position = OwnIndex(*syllable);
  const int step = previous ? kBackward : kForward;

  // The far edge of a word may be that of the syllable's own. The near edge is always another
  // word's, whose outermost syllable then lies beyond the boundary.
  const bool far_edge = previous == left;
  const int start = ParentIndex(*syllable) + (far_edge ? 0 : step);
  for (int i = start; IsIndexOf(structure.words(), i); i += step) {
    const Word& word = structure.words(i);
    if (IsSilenceWord(word)) return std::abs(FirstChildIndex(word) - position) - 1;
    if (IsProminentWord(word)) {
      const int edge = left ? FirstChildIndex(word) : LastChildIndex(word);
      return std::abs(edge - position) - (far_edge ? 0 : 1);
    }
  }
  return 0;
}

}  // namespace speech::tts
