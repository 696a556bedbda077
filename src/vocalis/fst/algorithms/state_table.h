// Numbers the tuples that stand for the states of an algorithm's result.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vocalis/fst/arc.h"
#include "vocalis/fst/block_vector.h"

namespace nlp_fst {

// Mixes `value` into a hash that has been computed so far.
constexpr uint32_t CombineHashes(uint32_t hash, uint32_t value) {
  return ((hash << 5) | (hash >> 27)) * 7853 + value;
}

// Ids are 0, 1, 2, ... in order of first sight. Each tuple is stored once, and the hash index holds
// only ids. `Tuple` has == and a uint32_t Hash().
template <class Tuple>
class CompactHashStateTable {
 public:
  // With room for `capacity` tuples before the index first grows.
  explicit CompactHashStateTable(size_t capacity = 0) {
    while ((size_t{1} << slot_bits_) < 2 * capacity) ++slot_bits_;
  }

  // The id of `tuple`, which is entered if it is new.
  StateId FindState(Tuple tuple) {
    if (2 * tuples_.size() >= slots_.size()) Grow();
    const uint32_t hash = tuple.Hash();
    size_t i = HomeSlot(hash);
    for (; slots_[i].id != kNoStateId; i = NextSlot(i)) {
      if (slots_[i].hash == hash && tuples_[slots_[i].id] == tuple) return slots_[i].id;
    }
    slots_[i] = {Size(), hash};
    tuples_.push_back(std::move(tuple));
    return slots_[i].id;
  }

  // Valid until the next FindState.
  const Tuple& operator[](StateId id) const { return tuples_[id]; }
  StateId Size() const { return static_cast<StateId>(tuples_.size()); }

 private:
  struct Slot {
    StateId id = kNoStateId;
    uint32_t hash = 0;
  };

  // Fibonacci hashing: the top bits of the product depend on every bit of the hash.
  size_t HomeSlot(uint32_t hash) const { return (hash * 0x9E3779B9u) >> (32 - slot_bits_); }
  size_t NextSlot(size_t i) const { return (i + 1) & (slots_.size() - 1); }

  void Grow() {
    ++slot_bits_;
    const std::vector<Slot> old_slots = std::exchange(slots_, std::vector<Slot>(1u << slot_bits_));
    for (const Slot& slot : old_slots) {
      if (slot.id == kNoStateId) continue;
      size_t i = HomeSlot(slot.hash);
      while (slots_[i].id != kNoStateId) i = NextSlot(i);
      slots_[i] = slot;
    }
  }

  BlockVector<Tuple, 10> tuples_;
  std::vector<Slot> slots_;
  int slot_bits_ = 5;
};

}  // namespace nlp_fst
