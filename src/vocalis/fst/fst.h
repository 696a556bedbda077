// The read interface of a weighted finite-state transducer.
//
// Nothing here throws. An operation that cannot take its input logs a line and sets the property
// kError on its result; reading and writing log a line and return null or false. State ids are
// not checked: callers pass only ids that the transducer gave them.
#pragma once

#include <memory>
#include <string>

#include "vocalis/fst/arc.h"
#include "vocalis/fst/io/fst_header.h"
#include "vocalis/fst/iterators.h"
#include "vocalis/fst/matcher_base.h"
#include "vocalis/fst/properties/properties.h"
#include "vocalis/fst/settings.h"
#include "vocalis/fst/symbol_table.h"

namespace nlp_fst {

template <class A>
class Fst {
 public:
  using Arc = A;
  using Weight = typename A::Weight;

  virtual ~Fst() = default;

  // Reads a transducer of whichever registered type its header names. Every state id in the
  // result is in range, whatever the stream held. For StdArc, LogArc and Log64Arc.
  static std::unique_ptr<Fst> Read(std::istream& stream,
                                   const FstReadOptions& options = FstReadOptions());

  // kNoStateId if there is none.
  virtual StateId Start() const = 0;
  // Zero if `s` is not final.
  virtual Weight Final(StateId s) const = 0;
  virtual size_t NumArcs(StateId s) const = 0;
  virtual size_t NumInputEpsilons(StateId s) const = 0;
  virtual size_t NumOutputEpsilons(StateId s) const = 0;

  // The property bits within `mask`. With `test`, unknown ones are computed and remembered.
  virtual uint64_t Properties(uint64_t mask, bool test) const = 0;

  // The name of the concrete type: "vector", "const", "compose", ...
  virtual const std::string& Type() const = 0;

  // A cheap copy that shares what it can. Only a `safe` copy of a transducer with a cache may be
  // used on another thread than its source.
  virtual std::unique_ptr<Fst> Copy(bool safe = false) const = 0;

  virtual bool Write(std::ostream& /*stream*/, const FstWriteOptions& /*options*/) const {
    LOG(ERROR) << "Fst::Write: No write stream method for " << Type() << " Fst type";
    return false;
  }

  // An empty name means the standard output.
  virtual bool Write(const std::string& /*filename*/) const {
    LOG(ERROR) << "Fst::Write: No write filename method for " << Type() << " Fst type";
    return false;
  }

  // Null if there is none.
  virtual const SymbolTable* InputSymbols() const = 0;
  virtual const SymbolTable* OutputSymbols() const = 0;

  // For StateIterator and ArcIterator.
  virtual void InitStateIterator(StateIteratorData* data) const = 0;
  virtual void InitArcIterator(StateId s, ArcIteratorData<A>* data) const = 0;

  // A matcher that suits this type better than the general one, or null. See MakeMatcher.
  virtual std::unique_ptr<MatcherBase<A>> InitMatcher(MatchType /*match_type*/) const {
    return nullptr;
  }
};

// A transducer whose states all exist: they are 0 to NumStates() - 1.
template <class A>
class ExpandedFst : public Fst<A> {
 public:
  virtual StateId NumStates() const = 0;
};

using StdFst = Fst<StdArc>;

// Copy, keeping the static type.
template <class F>
std::unique_ptr<F> CopyFst(const F& fst, bool safe = false) {
  return std::unique_ptr<F>(static_cast<F*>(fst.Copy(safe).release()));
}

// Expands a delayed transducer to count.
template <class A>
StateId CountStates(const Fst<A>& fst) {
  if (fst.Properties(kExpanded, false)) return static_cast<const ExpandedFst<A>&>(fst).NumStates();
  StateId count = 0;
  for (StateIterator states(fst); !states.Done(); states.Next()) ++count;
  return count;
}

}  // namespace nlp_fst
