// Helpers for vectors indexed by state, which grow as a delayed transducer reveals its states.
#pragma once

#include <cstddef>
#include <vector>

#include "vocalis/fst/arc.h"

namespace nlp_fst {

// The entry of `s`, after extending the vector with `fill` if it ends before.
template <class T>
typename std::vector<T>::reference GrowTo(std::vector<T>& values, StateId s,
                                          const typename std::vector<T>::value_type& fill = T()) {
  // States are mostly met in order, and one more at the end is far cheaper to add than a resize.
  if (static_cast<size_t>(s) == values.size()) {
    values.push_back(fill);
  } else if (static_cast<size_t>(s) > values.size()) {
    values.resize(static_cast<size_t>(s) + 1, fill);
  }
  return values[s];
}

// The entry of `s`, or `fallback` if the vector has none.
template <class T>
T ValueAt(const std::vector<T>& values, StateId s,
          const typename std::vector<T>::value_type& fallback = T()) {
  return static_cast<size_t>(s) < values.size() ? T(values[s]) : fallback;
}

}  // namespace nlp_fst
