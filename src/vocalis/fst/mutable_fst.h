// The interface of a transducer that can be edited in place. Every edit keeps the property word
// true, and none shows in a copy made earlier.
#pragma once

#include <memory>
#include <vector>

#include "vocalis/fst/fst.h"

namespace nlp_fst {

template <class A>
class MutableArcIteratorBase : public ArcIteratorBase<A> {
 public:
  virtual void SetValue(const A& arc) = 0;
};

template <class A>
class MutableFst : public ExpandedFst<A> {
 public:
  using Weight = typename A::Weight;

  // Replaces the contents by those of any transducer; a delayed one is expanded.
  MutableFst& operator=(const Fst<A>& fst) {
    if (&fst != this) Assign(fst);
    return *this;
  }
  MutableFst& operator=(const MutableFst& fst) { return *this = static_cast<const Fst<A>&>(fst); }

  virtual void SetStart(StateId s) = 0;
  virtual void SetFinal(StateId s, Weight weight = Weight::One()) = 0;
  // Replaces the bits under `mask`, but never clears kError.
  virtual void SetProperties(uint64_t props, uint64_t mask) = 0;
  void SetError() { SetProperties(kError, kError); }

  // Appends a state that is not final and returns its id.
  virtual StateId AddState() = 0;
  virtual void AddArc(StateId s, const A& arc) = 0;

  // Deletes the states and the arcs into them; the others are renumbered in order.
  virtual void DeleteStates(const std::vector<StateId>& states) = 0;
  // Deletes every state. The symbol tables stay.
  virtual void DeleteStates() = 0;
  // Deletes the last `n` arcs of `s`, which must have that many.
  virtual void DeleteArcs(StateId s, size_t n) = 0;
  virtual void DeleteArcs(StateId s) = 0;

  virtual void ReserveStates(size_t n) = 0;
  virtual void ReserveArcs(StateId s, size_t n) = 0;

  virtual SymbolTable* MutableInputSymbols() = 0;
  virtual SymbolTable* MutableOutputSymbols() = 0;
  // Store a copy of the table, or none.
  virtual void SetInputSymbols(const SymbolTable* table) = 0;
  virtual void SetOutputSymbols(const SymbolTable* table) = 0;

  // For MutableArcIterator.
  virtual std::unique_ptr<MutableArcIteratorBase<A>> InitMutableArcIterator(StateId s) = 0;

 protected:
  MutableFst() = default;
  MutableFst(const MutableFst&) = default;

  virtual void Assign(const Fst<A>& fst) = 0;
};

using StdMutableFst = MutableFst<StdArc>;

// Walks the arcs of a state and can replace them. While it is in use the transducer must be
// neither copied nor edited in any other way.
template <class A>
class MutableArcIterator {
 public:
  MutableArcIterator(MutableFst<A>* fst, StateId s) : base_(fst->InitMutableArcIterator(s)) {}

  bool Done() const { return base_->Done(); }
  const A& Value() const { return base_->Value(); }
  void Next() { base_->Next(); }
  size_t Position() const { return base_->Position(); }
  void Reset() { base_->Reset(); }
  void Seek(size_t position) { base_->Seek(position); }
  uint32_t Flags() const { return base_->Flags(); }
  void SetFlags(uint32_t flags, uint32_t mask) { base_->SetFlags(flags, mask); }
  void SetValue(const A& arc) { base_->SetValue(arc); }

 private:
  std::unique_ptr<MutableArcIteratorBase<A>> base_;
};

// Lets `edit` change each arc of `s` through an A&.
template <class A, class Edit>
void EditArcs(MutableFst<A>* fst, StateId s, Edit edit) {
  for (MutableArcIterator<A> arcs(fst, s); !arcs.Done(); arcs.Next()) {
    A arc = arcs.Value();
    edit(arc);
    arcs.SetValue(arc);
  }
}

template <class A>
std::vector<A> CopyArcs(const Fst<A>& fst, StateId s) {
  std::vector<A> arcs;
  arcs.reserve(fst.NumArcs(s));
  for (const A& arc : Arcs(fst, s)) arcs.push_back(arc);
  return arcs;
}

template <class A>
void ReplaceArcs(MutableFst<A>* fst, StateId s, const std::vector<A>& arcs) {
  fst->DeleteArcs(s);
  fst->ReserveArcs(s, arcs.size());
  for (const A& arc : arcs) fst->AddArc(s, arc);
}

// Empties `fst` and gives it the symbol tables of `source`, for an algorithm to fill.
template <class A, class B>
void StartResult(const Fst<A>& source, MutableFst<B>* fst) {
  fst->DeleteStates();
  fst->SetInputSymbols(source.InputSymbols());
  fst->SetOutputSymbols(source.OutputSymbols());
}

}  // namespace nlp_fst
