// The arcs of one state, with exact counts of their epsilons.
//
// Most states of a text's lattice have exactly one arc, so a single arc is kept in the list
// itself; only a second one brings an array from the allocator. The arcs therefore move with the
// list: a pointer to them lasts as long as the list stays where it is and is not grown.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "vocalis/fst/arc.h"

namespace nlp_fst {

// The allocator is a base, so that a stateless one takes no room.
template <class A, class Allocator = std::allocator<A>>
class ArcList : private Allocator {
 public:
  ArcList() = default;
  explicit ArcList(const Allocator& allocator) : Allocator(allocator) {}
  ArcList(const ArcList& other) : Allocator(other.allocator()) { CopyFrom(other); }
  ArcList(ArcList&& other) noexcept : Allocator(other.allocator()) { TakeFrom(&other); }
  ArcList& operator=(const ArcList& other) {
    if (this != &other) {
      Release();
      CopyFrom(other);
    }
    return *this;
  }
  ArcList& operator=(ArcList&& other) noexcept {
    if (this == &other) return *this;
    Release();
    if (other.IsInline() || allocator() == other.allocator()) {
      TakeFrom(&other);
    } else {
      CopyFrom(other);
    }
    return *this;
  }
  ~ArcList() { Release(); }

  size_t size() const { return size_; }
  const A* begin() const { return data(); }
  const A* end() const { return data() + size_; }
  const A& operator[](size_t i) const { return data()[i]; }
  size_t niepsilons() const { return niepsilons_; }
  size_t noepsilons() const { return noepsilons_; }

  void Reserve(size_t n) {
    if (n > capacity_) Grow(n);
  }

  void Append(const A& arc) {
    Count(arc, +1);
    if (size_ < capacity_) {
      new (data() + size_) A(arc);
    } else {
      // `arc` may be one of these arcs, which growing moves.
      A copy(arc);
      Grow(2 * static_cast<size_t>(capacity_));
      new (data() + size_) A(std::move(copy));
    }
    ++size_;
  }

  void Replace(size_t i, const A& arc) {
    Count(data()[i], -1);
    Count(arc, +1);
    data()[i] = arc;
  }

  void DeleteLast(size_t n) {
    for (; n > 0; --n) {
      Count(data()[size_ - 1], -1);
      data()[--size_].~A();
    }
  }

  // Keeps the capacity.
  void Clear() {
    DestroyArcs();
    niepsilons_ = 0;
    noepsilons_ = 0;
  }

  // Maps each next state through `new_ids`, dropping the arcs for which that gives kNoStateId.
  void Renumber(const std::vector<StateId>& new_ids) {
    A* arcs = data();
    size_t kept = 0;
    for (size_t i = 0; i < size_; ++i) {
      arcs[i].nextstate = new_ids[arcs[i].nextstate];
      if (arcs[i].nextstate == kNoStateId) continue;
      if (kept != i) std::swap(arcs[kept], arcs[i]);
      ++kept;
    }
    DeleteLast(size_ - kept);
  }

 private:
  using Traits = std::allocator_traits<Allocator>;
  static constexpr uint32_t kInlineCapacity = 1;

  Allocator& allocator() { return *this; }
  const Allocator& allocator() const { return *this; }
  bool IsInline() const { return capacity_ == kInlineCapacity; }
  A* data() { return IsInline() ? reinterpret_cast<A*>(inline_) : heap_; }
  const A* data() const { return IsInline() ? reinterpret_cast<const A*>(inline_) : heap_; }

  void Count(const A& arc, int32_t step) {
    if (arc.ilabel == kEpsilon) niepsilons_ += step;
    if (arc.olabel == kEpsilon) noepsilons_ += step;
  }

  // Moves the arcs into an array of `capacity` arcs, which is more than the list holds.
  void Grow(size_t capacity) {
    A* grown = Traits::allocate(allocator(), capacity);
    A* arcs = data();
    for (uint32_t i = 0; i < size_; ++i) {
      new (grown + i) A(std::move(arcs[i]));
      arcs[i].~A();
    }
    if (!IsInline()) Traits::deallocate(allocator(), heap_, capacity_);
    heap_ = grown;
    capacity_ = static_cast<uint32_t>(capacity);
  }

  void DestroyArcs() {
    A* arcs = data();
    for (uint32_t i = 0; i < size_; ++i) arcs[i].~A();
    size_ = 0;
  }

  // Leaves the list empty, with its arc in place of an array.
  void Release() {
    DestroyArcs();
    if (!IsInline()) Traits::deallocate(allocator(), heap_, capacity_);
    capacity_ = kInlineCapacity;
    niepsilons_ = 0;
    noepsilons_ = 0;
  }

  // Into an empty list whose arc is in place: a copy of `other`'s arcs, an array just big enough
  // for them if they are more than one.
  void CopyFrom(const ArcList& other) {
    if (other.size_ > kInlineCapacity) Grow(other.size_);
    const A* arcs = other.data();
    for (uint32_t i = 0; i < other.size_; ++i) new (data() + i) A(arcs[i]);
    size_ = other.size_;
    niepsilons_ = other.niepsilons_;
    noepsilons_ = other.noepsilons_;
  }

  // Into an empty list whose arc is in place: `other`'s arcs, its array if it has one; `other` is
  // left empty.
  void TakeFrom(ArcList* other) {
    size_ = other->size_;
    niepsilons_ = other->niepsilons_;
    noepsilons_ = other->noepsilons_;
    if (other->IsInline()) {
      if (other->size_ == 1) new (data()) A(std::move(*other->data()));
      other->Release();
      return;
    }
    heap_ = other->heap_;
    capacity_ = other->capacity_;
    other->size_ = 0;
    other->capacity_ = kInlineCapacity;
    other->niepsilons_ = 0;
    other->noepsilons_ = 0;
  }

  // The array while capacity_ is above 1, else the one arc's place.
  union {
    A* heap_;
    alignas(A) unsigned char inline_[sizeof(A)];
  };
  uint32_t size_ = 0;
  uint32_t capacity_ = kInlineCapacity;
  int32_t niepsilons_ = 0;
  int32_t noepsilons_ = 0;
};

}  // namespace nlp_fst
