#include "vocalis/lexicon/unicode/hangul.h"

#include <cstdint>
#include <ios>
#include <optional>

#include "base/logging.h"
#include "vocalis/lexicon/unicode/characters.h"

// The only lines here are those of composing jamo for the label utilities, and readers of the log
// know them by that unit.
#undef LOG_SOURCE
#define LOG_SOURCE "speech/portable/g2p/label_util"

namespace speech::tts {
namespace {

constexpr Rune kFirstSyllable = 0xAC00;
constexpr Rune kFirstLeading = kFirstJamo;
constexpr Rune kFirstVowel = 0x1161;
constexpr Rune kNoTrailing = 0x11A7;  // The trailing consonants follow it.

constexpr int kLeadingCount = 19;
constexpr int kVowelCount = 21;
constexpr int kSyllablesPerVowel = 28;
constexpr int kSyllablesPerLeading = kVowelCount * kSyllablesPerVowel;
constexpr int kSyllableCount = kLeadingCount * kSyllablesPerLeading;

constexpr bool IsSyllable(int64_t rune) {
  return rune >= kFirstSyllable && rune < kFirstSyllable + kSyllableCount;
}

// Appends the syllable under construction, if there is one.
bool FinishSyllable(std::optional<int64_t> pending, std::vector<Rune>* syllables) {
  if (!pending) return true;
  if (!IsSyllable(*pending)) {
    LOG(ERROR) << "Invalid jamo sequence";
    return false;
  }
  syllables->push_back(static_cast<Rune>(*pending));
  return true;
}

}  // namespace

std::vector<Rune> DecomposeHangeul(const std::vector<Rune>& runes) {
  std::vector<Rune> jamo;
  jamo.reserve(3 * runes.size());
  for (const Rune rune : runes) {
    if (!IsSyllable(rune)) {
      jamo.push_back(rune);
      continue;
    }
    const int index = rune - kFirstSyllable;
    jamo.push_back(kFirstLeading + index / kSyllablesPerLeading);
    jamo.push_back(kFirstVowel + index % kSyllablesPerLeading / kSyllablesPerVowel);
    if (const int trailing = index % kSyllablesPerVowel) jamo.push_back(kNoTrailing + trailing);
  }
  return jamo;
}

bool HangeulToJamo(std::string_view spelling, std::string* jamo) {
  return RunesToUtf8(DecomposeHangeul(Utf8ToRunes(spelling)), jamo);
}

bool ComposeHangeul(const std::vector<Rune>& jamo, std::vector<Rune>* syllables) {
  // Jamo without a leading consonant add up to a value below the syllables. Whether a syllable is
  // pending is kept apart from its value: were a value of 0 to mean none, a leading U+1161 (which
  // adds 0) would vanish from the text without a word instead of being refused.
  std::optional<int64_t> pending;
  for (const Rune rune : jamo) {
    // The consonant after the last modern one is let in here, and fails as a syllable.
    if (rune >= kFirstLeading && rune <= kFirstLeading + kLeadingCount) {
      if (!FinishSyllable(pending, syllables)) return false;
      pending = kFirstSyllable + (rune - kFirstLeading) * kSyllablesPerLeading;
    } else if (rune >= kFirstVowel && rune < kFirstVowel + kVowelCount) {
      pending = pending.value_or(0) + (rune - kFirstVowel) * kSyllablesPerVowel;
    } else if (rune > kNoTrailing && rune <= kLastJamo) {
      pending = pending.value_or(0) + rune - kNoTrailing;
    } else {
      LOG(ERROR) << "Cannot compose jamo: " << std::hex << rune;
      return false;
    }
  }
  return FinishSyllable(pending, syllables);
}

}  // namespace speech::tts
