// Iteration over the states of a transducer and over the arcs of a state:
//
//   for (const StateId s : States(fst)) {
//     for (const StdArc& arc : Arcs(fst, s)) ...
//   }
//
// The iterators can also be stepped by hand with Done, Value and Next. None may outlive its
// transducer, or be used after an edit to what it iterates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "vocalis/fst/arc.h"

namespace nlp_fst {

// Hints to an arc iterator: the fields of Value() that the caller needs, and whether the state is
// worth caching.
inline constexpr uint32_t kArcILabelValue = 0x01;
inline constexpr uint32_t kArcOLabelValue = 0x02;
inline constexpr uint32_t kArcWeightValue = 0x04;
inline constexpr uint32_t kArcNextStateValue = 0x08;
inline constexpr uint32_t kArcValueFlags = 0x0F;
inline constexpr uint32_t kArcNoCache = 0x10;

// Gives a Done/Value/Next iterator the begin() and end() of a range-based for loop.
template <class Iterator>
class IteratorRange {
 public:
  struct End {};
  struct Cursor {
    bool operator!=(End) const { return !iterator->Done(); }
    decltype(auto) operator*() const { return iterator->Value(); }
    void operator++() { iterator->Next(); }

    Iterator* iterator;
  };

  Cursor begin() { return {static_cast<Iterator*>(this)}; }
  End end() const { return {}; }
};

// For transducers that discover their states as they go.
class StateIteratorBase {
 public:
  virtual ~StateIteratorBase() = default;
  virtual bool Done() const = 0;
  virtual StateId Value() const = 0;
  virtual void Next() = 0;
  virtual void Reset() = 0;
};

// What a transducer hands to a StateIterator: an object to step, or else the number of states.
struct StateIteratorData {
  std::unique_ptr<StateIteratorBase> base;
  StateId nstates = 0;
};

class StateIterator : public IteratorRange<StateIterator> {
 public:
  template <class F>
  explicit StateIterator(const F& fst) {
    fst.InitStateIterator(&data_);
  }

  bool Done() const { return data_.base ? data_.base->Done() : state_ >= data_.nstates; }
  StateId Value() const { return data_.base ? data_.base->Value() : state_; }
  void Next() { data_.base ? data_.base->Next() : void(++state_); }
  void Reset() { data_.base ? data_.base->Reset() : void(state_ = 0); }

 private:
  StateIteratorData data_;
  StateId state_ = 0;
};

// For transducers that keep no array of arcs.
template <class A>
class ArcIteratorBase {
 public:
  virtual ~ArcIteratorBase() = default;
  virtual bool Done() const = 0;
  virtual const A& Value() const = 0;
  virtual void Next() = 0;
  virtual size_t Position() const = 0;
  virtual void Reset() { Seek(0); }
  virtual void Seek(size_t position) = 0;
  virtual uint32_t Flags() const { return kArcValueFlags; }
  virtual void SetFlags(uint32_t /*flags*/, uint32_t /*mask*/) {}
};

// What a transducer hands to an ArcIterator: an object to step, or else an array.
template <class A>
struct ArcIteratorData {
  std::unique_ptr<ArcIteratorBase<A>> base;
  const A* arcs = nullptr;
  size_t narcs = 0;
  int* ref_count = nullptr;  // Keeps a cached array alive; the iterator takes one off at its end.
};

// Works on any transducer. Concrete types specialise it with something cheaper.
template <class F>
class ArcIterator : public IteratorRange<ArcIterator<F>> {
 public:
  using Arc = typename F::Arc;

  ArcIterator(const F& fst, StateId s) { fst.InitArcIterator(s, &data_); }
  ArcIterator(const ArcIterator&) = delete;
  ArcIterator& operator=(const ArcIterator&) = delete;
  ~ArcIterator() {
    if (data_.ref_count) --*data_.ref_count;
  }

  bool Done() const { return data_.base ? data_.base->Done() : position_ >= data_.narcs; }
  const Arc& Value() const { return data_.base ? data_.base->Value() : data_.arcs[position_]; }
  void Next() { data_.base ? data_.base->Next() : void(++position_); }
  size_t Position() const { return data_.base ? data_.base->Position() : position_; }
  void Seek(size_t i) { data_.base ? data_.base->Seek(i) : void(position_ = i); }
  void Reset() { data_.base ? data_.base->Reset() : void(position_ = 0); }
  uint32_t Flags() const { return data_.base ? data_.base->Flags() : kArcValueFlags; }
  void SetFlags(uint32_t flags, uint32_t mask) {
    if (data_.base) data_.base->SetFlags(flags, mask);
  }
  // The arcs as one array, or null if an object steps through them.
  const Arc* ArcArray() const { return data_.base ? nullptr : data_.arcs; }

 private:
  ArcIteratorData<Arc> data_;
  size_t position_ = 0;
};

// The ArcIterator of the types that own plain arrays of arcs.
template <class A>
class ArcArrayIterator : public IteratorRange<ArcArrayIterator<A>> {
 public:
  ArcArrayIterator(const A* arcs, size_t size) : arcs_(arcs), size_(size) {}

  bool Done() const { return position_ >= size_; }
  const A& Value() const { return arcs_[position_]; }
  void Next() { ++position_; }
  size_t Position() const { return position_; }
  void Seek(size_t position) { position_ = position; }
  void Reset() { position_ = 0; }
  uint32_t Flags() const { return kArcValueFlags; }
  void SetFlags(uint32_t /*flags*/, uint32_t /*mask*/) {}
  const A* ArcArray() const { return arcs_; }

 private:
  const A* arcs_;
  size_t size_;
  size_t position_ = 0;
};

template <class F>
StateIterator States(const F& fst) {
  return StateIterator(fst);
}

template <class F>
ArcIterator<F> Arcs(const F& fst, StateId s) {
  return ArcIterator<F>(fst, s);
}

}  // namespace nlp_fst
