#include <algorithm>
#include <iterator>

#include "base/rune.h"

namespace {

// Every `step`-th rune from `first` to `last`. In a case table, each maps to itself plus `delta`.
// One sorted table per class holds its ranges, alternating ranges (step 2) and single runes (first
// equal to last) together. They never overlap, so one search answers as searching the three kinds
// in turn would.
struct RuneRange {
  Rune first;
  Rune last;
  int step = 1;
  int delta = 0;
};

#include "base/runes/unicode_tables.inc"

// Null when the rune is in none of the ranges, which are sorted and do not overlap.
template <size_t kSize>
const RuneRange* FindRange(const RuneRange (&ranges)[kSize], Rune rune) {
  const RuneRange* range = std::partition_point(
      ranges, std::end(ranges), [rune](const RuneRange& earlier) { return earlier.last < rune; });
  const bool found =
      range != std::end(ranges) && rune >= range->first && (rune - range->first) % range->step == 0;
  return found ? range : nullptr;
}

template <size_t kSize>
Rune MapCase(const RuneRange (&ranges)[kSize], Rune rune) {
  const RuneRange* range = FindRange(ranges, rune);
  return range != nullptr ? rune + range->delta : rune;
}

}  // namespace

int isalpharune(Rune rune) { return FindRange(kAlphabetic, rune) != nullptr; }
int isdigitrune(Rune rune) { return FindRange(kDigit, rune) != nullptr; }
int isspacerune(Rune rune) { return FindRange(kSpace, rune) != nullptr; }
int isideographicrune(Rune rune) { return FindRange(kIdeographic, rune) != nullptr; }
int isupperrune(Rune rune) { return FindRange(kUpper, rune) != nullptr; }
int islowerrune(Rune rune) { return FindRange(kLower, rune) != nullptr; }
int istitlerune(Rune rune) { return FindRange(kTitle, rune) != nullptr; }

Rune toupperrune(Rune rune) { return MapCase(kToUpper, rune); }
Rune tolowerrune(Rune rune) { return MapCase(kToLower, rune); }
Rune totitlerune(Rune rune) { return MapCase(kToTitle, rune); }
