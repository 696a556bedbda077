// Features of the segment's syllable: stress, phrasing and positions.

#include <string>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/linguistic/attributes/feature_functions.h"

namespace speech::fenra::features {
namespace {

constexpr char kStressed[] = "1";

const std::string& WordNameOf(const LinguisticItem* syllable) {
  static const std::string* const kUnknown = new std::string("UNKNOWN");
  const LinguisticItem* word = syllable == nullptr ? nullptr : syllable->parent();
  return word != nullptr && word->HasName() ? word->name() : *kUnknown;
}

// Syllables without a stress mark count as unstressed.
bool IsStressed(const LinguisticItem& syllable) {
  const Val* stress = syllable.Find("stress");
  return stress != nullptr && ValueText(*stress) == kStressed;
}

bool Stress(const LinguisticAttributes&, const LinguisticUtterance&, const LinguisticItem& item,
            std::string* out) {
  const LinguisticItem* syllable = item.parent();
  if (syllable == nullptr) {
    *out = "sil";
    return true;
  }
  const Val* stress = syllable->Find("stress");
  if (stress == nullptr) {
    FENRA_LOG_ERROR("Bad lexicon entry for word \"%s\" (no stress!)", WordNameOf(syllable).c_str());
    return false;
  }
  *out = ValueText(*stress);
  return true;
}

// A previous syllable without a stress mark gives "-1", as a missing one does.
bool LeftStress(const LinguisticAttributes&, const LinguisticUtterance&, const LinguisticItem& item,
                std::string* out) {
  const LinguisticItem* previous = item.prev();
  const LinguisticItem* syllable = previous == nullptr ? nullptr : previous->parent();
  const Val* stress = syllable == nullptr ? nullptr : syllable->Find("stress");
  *out = stress == nullptr ? "-1" : ValueText(*stress);
  return true;
}

bool SyllableVowelName(const LinguisticAttributes& attributes, const LinguisticUtterance&,
                       const LinguisticItem& item, std::string* out) {
  *out = "sil";
  const LinguisticItem* syllable = item.parent();
  if (syllable == nullptr) return true;
  bool ok = true;
  ForEachDaughter(*syllable, [&](const LinguisticItem* segment) {
    if (!segment->HasName()) {
      ok = FailWithDump("Phoneme does not contain name!", segment);
      return false;
    }
    if (!attributes.IsVowel(segment->name())) return true;
    *out = segment->name();
    return false;
  });
  return ok;
}

// Where the syllable stands in its phrase: "mid", before an inner pause "p-final", or at the end
// of the utterance "s-final" ("s-final-q" in a question).
bool Phrasing(const LinguisticAttributes&, const LinguisticUtterance&, const LinguisticItem& item,
              std::string* out) {
  if (!item.HasName()) return FailWithDump("Phoneme doesn't have a name!", &item);
  if (item.name() == "sil") {
    *out = "sil";
    return true;
  }
  const LinguisticItem* syllable = item.parent();
  // A segment outside any syllable has no syllable stream to look along: refused, not followed.
  if (syllable == nullptr) return FailWithDump("Phoneme has no syllable!", &item);
  const LinguisticItem* next = syllable->next();
  if (next == nullptr || next->next() == nullptr) {
    const LinguisticItem* word = syllable->parent();
    const Val* question = word == nullptr ? nullptr : word->Find("question");
    *out = question != nullptr && question->AsBool() ? "s-final-q" : "s-final";
    return true;
  }
  const Val* next_stress = next->Find("stress");
  if (next_stress == nullptr) {
    FENRA_LOG_ERROR("word \"%s\": phone \"%s\": Next syllable does not contain stress!",
                    WordNameOf(syllable).c_str(), item.name().c_str());
    return false;
  }
  *out = ValueText(*next_stress) == "sil" ? "p-final" : "mid";
  return true;
}

bool NumPhonemesInSyllable(const LinguisticAttributes&, const LinguisticUtterance&,
                           const LinguisticItem& item, std::string* out) {
  *out = item.parent() == nullptr ? IntToString(0) : NumDaughtersString(*item.parent());
  return true;
}

int PhonemePositionInSyllable(const LinguisticItem& item) {
  const int position = item.parent() == nullptr ? 0 : PositionAmongDaughters(*item.parent(), item);
  if (position == 0) FENRA_LOG_ERROR("Cannot find the position of a given item.");
  return position;
}

bool ForwardPositionOfPhonemeInSyllable(const LinguisticAttributes&, const LinguisticUtterance&,
                                        const LinguisticItem& item, std::string* out) {
  *out = IntToString(PhonemePositionInSyllable(item));
  return true;
}

bool BackwardPositionOfPhonemeInSyllable(const LinguisticAttributes&, const LinguisticUtterance&,
                                         const LinguisticItem& item, std::string* out) {
  const int count = item.parent() == nullptr ? 0 : NumDaughters(*item.parent());
  *out = IntToString(count - PhonemePositionInSyllable(item) + 1);
  return true;
}

// The distance along the syllable stream to the nearest stressed syllable in one direction; 0 when
// there is none.
template <bool kForward>
bool SyllablesToStressedSyllable(const LinguisticAttributes&, const LinguisticUtterance&,
                                 const LinguisticItem& item, std::string* out) {
  const LinguisticItem* syllable = item.parent();
  if (syllable == nullptr) {
    FENRA_LOG_ERROR("Missing parent in NumSyllablesTo%sStressedSyl",
                    kForward ? "Next" : "Previous");
    return false;
  }
  int distance = 0;
  for (const LinguisticItem* other = kForward ? syllable->next() : syllable->prev();
       other != nullptr; other = kForward ? other->next() : other->prev()) {
    ++distance;
    if (IsStressed(*other)) {
      *out = IntToString(distance);
      return true;
    }
  }
  *out = "0";
  return true;
}

// The stressed syllables of the phrase up to and including the segment's syllable, and the
// phrase's total.
void CountStressedSyllables(const LinguisticItem& item, int* before, int* total) {
  *before = 0;
  *total = 0;
  const LinguisticItem* syllable = item.parent();
  const LinguisticItem* phrase = Ancestor(item, 4);
  if (phrase == nullptr) return;
  bool passed = false;
  ForEachDescendant(*phrase, 3, [&](const LinguisticItem* other) {
    const bool stressed = IsStressed(*other);
    *total += stressed;
    if (!passed) *before += stressed;
    passed = passed || other == syllable;
    return true;
  });
}

bool StressedSyllablesBeforeThisInPhrase(const LinguisticAttributes&, const LinguisticUtterance&,
                                         const LinguisticItem& item, std::string* out) {
  int before;
  int total;
  CountStressedSyllables(item, &before, &total);
  *out = IntToString(before);
  return true;
}

bool StressedSyllablesAfterThisInPhrase(const LinguisticAttributes&, const LinguisticUtterance&,
                                        const LinguisticItem& item, std::string* out) {
  int before;
  int total;
  CountStressedSyllables(item, &before, &total);
  *out = IntToString(total - before);
  return true;
}

}  // namespace

void AddSyllableFeatures(FeatureTable* table) {
  table->insert({
      {"stress", Stress},
      {"right_stress", Stress},
      {"left_stress", LeftStress},
      {"syllable_vowel_name", SyllableVowelName},
      {"phrasing", Phrasing},
      {"num_phonemes_in_syllable", NumPhonemesInSyllable},
      {"forward_position_of_phoneme_in_syllable", ForwardPositionOfPhonemeInSyllable},
      {"backward_position_of_phoneme_in_syllable", BackwardPositionOfPhonemeInSyllable},
      {"num_syllables_to_previous_stressed_syllable", SyllablesToStressedSyllable<false>},
      {"num_syllables_to_next_stressed_syllable", SyllablesToStressedSyllable<true>},
      {"num_stressed_syllables_before_this_in_phrase", StressedSyllablesBeforeThisInPhrase},
      {"num_stressed_syllables_after_this_in_phrase", StressedSyllablesAfterThisInPhrase},
  });
}

}  // namespace speech::fenra::features
