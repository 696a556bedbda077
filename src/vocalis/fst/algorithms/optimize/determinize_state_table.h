// The states of a determinised acceptor, and what decides which arcs each of them follows.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "vocalis/fst/algorithms/state_table.h"
#include "vocalis/fst/fst.h"

namespace nlp_fst {

// Starts every subset in the one filter state there is and lets every arc through as it is. It
// keeps a copy of the transducer it was made for.
template <class A>
class DefaultDeterminizeFilter {
 public:
  explicit DefaultDeterminizeFilter(const Fst<A>& fst) : fst_(fst.Copy()) {}

 private:
  std::unique_ptr<const Fst<A>> fst_;
};

// The sets of input states found so far, each with the weight that is still owed on the way to
// each of its states, numbered densely from 0 in order of discovery.
template <class A>
class DefaultDeterminizeStateTable {
 public:
  using Weight = typename A::Weight;

  struct Element {
    bool operator==(const Element& other) const {
      return state_id == other.state_id && weight == other.weight;
    }

    StateId state_id;
    Weight weight;
  };

  // In order of state, each state once.
  struct Subset {
    // The determinization hash; the state table asks each tuple for its own. Starts from the filter
    // state, which is always 0 here. A weight adds the bits of its value,
    // but with minus zero as zero (Weight::Hash), since the two are equal and so must hash alike.
    uint32_t Hash() const {
      uint32_t hash = 0;
      for (const Element& element : elements) {
        const auto state = static_cast<uint32_t>(element.state_id);
        hash ^= (hash << 1) ^ ((state << 5) | (state >> 27)) ^ element.weight.Hash();
      }
      return hash;
    }
    bool operator==(const Subset& other) const { return elements == other.elements; }

    std::vector<Element> elements;
  };

  // Makes room for `table_size` subsets at the start; a negative size counts as 0.
  explicit DefaultDeterminizeStateTable(int table_size = 0)
      : table_size_(table_size), subsets_(std::max(table_size, 0)) {}

  int table_size() const { return table_size_; }

  // For the determiniser that takes the table over: true the first time only. A table numbers
  // the states of one determiniser; a second one given it, as through options used twice, would
  // find its ids taken and leave gaps between its own.
  bool TakeOver() { return !std::exchange(taken_, true); }

  // The id of `subset`, which is entered if it is new.
  StateId FindState(Subset subset) { return subsets_.FindState(std::move(subset)); }
  // Valid until the next FindState.
  const Subset& operator[](StateId s) const { return subsets_[s]; }
  StateId Size() const { return subsets_.Size(); }

 private:
  int table_size_;
  bool taken_ = false;
  CompactHashStateTable<Subset> subsets_;
};

}  // namespace nlp_fst
