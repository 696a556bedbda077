// A set of rows or columns. Iterating over it yields its members in increasing order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace optimization::trelp {

class BitSet {
 public:
  // Reads a word when it gets to it, so the member just yielded may be cleared meanwhile.
  class Iterator {
   public:
    Iterator(const uint64_t* word, const uint64_t* end) : next_(word), end_(end) { FindMember(); }

    int operator*() const { return first_index_ + __builtin_ctzll(bits_); }
    void operator++() {
      bits_ &= bits_ - 1;
      FindMember();
    }
    // Only good for the comparison with end().
    bool operator!=(const Iterator& other) const { return bits_ != other.bits_; }

   private:
    void FindMember() {
      while (bits_ == 0 && next_ != end_) {
        bits_ = *next_++;
        first_index_ += kWordBits;
      }
    }

    const uint64_t* next_;
    const uint64_t* end_;
    uint64_t bits_ = 0;
    int first_index_ = -kWordBits;
  };

  BitSet() = default;
  explicit BitSet(int size) { Reset(size); }

  // Makes this the empty set over the indices below `size`.
  void Reset(int size) {
    size_ = size;
    words_.assign((size + kWordBits - 1) / kWordBits, 0);
  }

  int size() const { return size_; }
  bool Any() const { return begin() != end(); }

  bool operator[](int i) const { return (words_[Word(i)] & Mask(i)) != 0; }
  // Like [], for an index that may lie past the end.
  bool Contains(int i) const { return i < size_ && (*this)[i]; }

  void Set(int i) { words_[Word(i)] |= Mask(i); }
  void Clear(int i) { words_[Word(i)] &= ~Mask(i); }
  void Assign(int i, bool member) { member ? Set(i) : Clear(i); }

  // Sets the bit and returns whether it was clear.
  bool Insert(int i) {
    if ((*this)[i]) return false;
    Set(i);
    return true;
  }

  // `other` must have the same size.
  void IntersectWith(const BitSet& other) {
    for (size_t w = 0; w < words_.size(); ++w) words_[w] &= other.words_[w];
  }

  Iterator begin() const { return Iterator(words_.data(), words_.data() + words_.size()); }
  Iterator end() const { return Iterator(nullptr, nullptr); }

 private:
  static constexpr int kWordBits = 64;
  static unsigned Word(unsigned i) { return i / kWordBits; }
  static uint64_t Mask(unsigned i) { return uint64_t{1} << (i % kWordBits); }

  int size_ = 0;
  std::vector<uint64_t> words_;
};

// Removes the items whose index is in `marked`, and keeps the order of the others. The items
// before the first marked one stay where they are, untouched.
template <typename Item>
void EraseMarked(const BitSet& marked, std::vector<Item>& items) {
  const size_t count = items.size();
  size_t kept = 0;  // Items in their final place.
  size_t next = 0;  // The first item not yet looked at.
  for (const int member : marked) {
    const size_t gone = member;
    if (gone >= count) break;
    if (kept == next) {
      kept = gone;
    } else {
      kept = std::move(items.begin() + next, items.begin() + gone, items.begin() + kept) -
             items.begin();
    }
    next = gone + 1;
  }
  if (next == 0) return;
  kept = std::move(items.begin() + next, items.end(), items.begin() + kept) - items.begin();
  items.resize(kept);
}

}  // namespace optimization::trelp
