// What a composition filter remembers along a path. It is the third part of each composed state.
// NoState() is the filter's answer for a pair of arcs that it blocks.
#pragma once

#include <cstdint>

#include "vocalis/fst/algorithms/state_table.h"

namespace nlp_fst {

template <class T>
struct IntegerFilterState {
  static constexpr IntegerFilterState NoState() { return {-1}; }
  uint32_t Hash() const { return static_cast<uint32_t>(value); }
  bool operator==(const IntegerFilterState& other) const { return value == other.value; }

  T value;
};

struct WeightFilterState {
  static constexpr WeightFilterState NoState() { return {TropicalWeight::Zero()}; }
  uint32_t Hash() const { return weight.Hash(); }
  bool operator==(const WeightFilterState& other) const { return weight == other.weight; }

  TropicalWeight weight;
};

// For a filter that adds its own state to that of another.
template <class First, class Second>
struct PairFilterState {
  static constexpr PairFilterState NoState() { return {First::NoState(), Second::NoState()}; }
  uint32_t Hash() const {
    const uint32_t first_hash = first.Hash();
    return second.Hash() ^ ((first_hash << 5) | (first_hash >> 27));
  }
  bool operator==(const PairFilterState& other) const {
    return first == other.first && second == other.second;
  }

  First first;
  Second second;
};

}  // namespace nlp_fst
