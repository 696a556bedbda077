// The position of a phone within its syllable and word, as the target cost compares it: a position
// class (silence, vowel, initial, final or coda consonant), a pair code saying which of how many
// consonants it is, and a boundary marker on either side. The text form reads, for example,
// "#sil#", "v", "*i12", "f44#" or "c**".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vocalis/synthesis/common/tree_map.h"

namespace speech::fenra {

struct [[gnu::packed]] PhonPos {
  enum Marker : uint8_t { kNoMarker = 0, kBoundary = 1, kAnyBoundary = 2 };  // none, "#", "*"
  enum Class : uint8_t { kSilence = 0, kVowel = 1, kInitial = 2, kFinal = 3, kCoda = 4 };

  // Fills the fields from the text form; "~" is accepted as "no marker". False, with an error, for
  // a pair code other than 11, 12, 22, ... 44 or a text with nothing between its markers; the
  // fields set by then stay set. Expects a cleared record.
  bool Parse(std::string_view text);
  std::string ToString() const;
  bool operator==(const PhonPos& other) const {
    return left_marker == other.left_marker && position_class == other.position_class &&
           position_code == other.position_code && right_marker == other.right_marker;
  }

  uint8_t left_marker = kNoMarker;
  uint8_t position_class = kSilence;
  uint8_t position_code = 0;  // 0 for "**" and vowels, 1 to 10 for the pairs "11" to "44".
  uint8_t right_marker = kNoMarker;
};
static_assert(sizeof(PhonPos) == 4);

// How badly an actual position matches a pattern; "*" markers, "**" codes and the class "c" are
// cheaper on the pattern side.
float PhonPosDistance(const PhonPos& actual, const PhonPos& pattern);

// The positions of a diphone's two phones, or of one phone in `left_pos`: the first two fields of
// every model record.
struct [[gnu::packed]] PhonPosPair {
  PhonPos left_pos;
  PhonPos right_pos;
};

inline constexpr char kPhonPosKey[] = "joint+segment+this+phon_pos";

// From the features' phone position, "left-right" when `joint`, else the whole value into
// `left_pos`. A missing feature changes nothing; invalid codes keep what they set.
void ReadPhonPos(const TreeMap& features, bool joint, PhonPosPair* pair);
void WritePhonPos(const PhonPosPair& pair, bool joint, TreeMap* features);

}  // namespace speech::fenra
