// A compactor decides how a CompactFst stores an arc: it drops the fields that every arc of a
// certain shape of transducer implies. A final weight is stored as the arc
// (kNoLabel, kNoLabel, weight, kNoStateId).
//
// Any class with the members of StatelessCompactor and of one of its five heirs will do.
//
// Each compactor's Type() is one string for the process, made on its first use. Expand may be
// told which arc fields the caller reads (kArcValueFlags bits); these five fill all four anyway.
#pragma once

#include <memory>
#include <string>

#include "vocalis/fst/fst.h"

namespace nlp_fst {

// The Size() of a compactor whose states own differing numbers of elements.
inline constexpr int kVariableSize = -1;

// What the five share. `kRequired` is the shape; with kString each state owns one element.
template <class Compactor, uint64_t kRequired>
struct StatelessCompactor {
  // The number of elements of every state.
  static constexpr int Size() { return kRequired & kString ? 1 : kVariableSize; }
  static constexpr uint64_t Properties() { return kRequired; }

  // The compactor for `fst`. Compactors with tables of their own make them from it.
  template <class F>
  static Compactor For(const F& /*fst*/) {
    return Compactor();
  }

  // Whether `fst` can be stored without loss.
  template <class A>
  bool Compatible(const Fst<A>& fst) const {
    return fst.Properties(kRequired, true) == kRequired;
  }

  // Whether an element from a file may be given to Expand.
  template <class Element>
  bool CanExpand(const Element&) const {
    return true;
  }

  // The compactor's own data, which comes before the store in a file: none. Read gives null on
  // failure, and Write false.
  static std::unique_ptr<Compactor> Read(std::istream&) { return std::make_unique<Compactor>(); }
  bool Write(std::ostream&) const { return true; }

 protected:
  // In a string every arc leads to the following state.
  static StateId StateAfter(StateId s, Label label) {
    return label == kNoLabel ? kNoStateId : s + 1;
  }
};

template <class A>
struct AcceptorCompactor : StatelessCompactor<AcceptorCompactor<A>, kAcceptor> {
  struct Element {
    Label label;
    typename A::Weight weight;
    StateId nextstate;
  };
  static_assert(sizeof(Element) == 12);

  static const std::string& Type() {
    static const std::string type = "acceptor";
    return type;
  }
  Element Compact(StateId, const A& arc) const { return {arc.ilabel, arc.weight, arc.nextstate}; }
  A Expand(StateId, const Element& e, uint32_t /*flags*/ = kArcValueFlags) const {
    return A(e.label, e.label, e.weight, e.nextstate);
  }
};

template <class A>
struct UnweightedAcceptorCompactor
    : StatelessCompactor<UnweightedAcceptorCompactor<A>, kAcceptor | kUnweighted> {
  struct Element {
    Label label;
    StateId nextstate;
  };
  static_assert(sizeof(Element) == 8);

  static const std::string& Type() {
    static const std::string type = "unweighted_acceptor";
    return type;
  }
  Element Compact(StateId, const A& arc) const { return {arc.ilabel, arc.nextstate}; }
  A Expand(StateId, const Element& e, uint32_t /*flags*/ = kArcValueFlags) const {
    return A(e.label, e.label, A::Weight::One(), e.nextstate);
  }
};

template <class A>
struct UnweightedCompactor : StatelessCompactor<UnweightedCompactor<A>, kUnweighted> {
  struct Element {
    Label ilabel;
    Label olabel;
    StateId nextstate;
  };
  static_assert(sizeof(Element) == 12);

  static const std::string& Type() {
    static const std::string type = "unweighted";
    return type;
  }
  Element Compact(StateId, const A& arc) const { return {arc.ilabel, arc.olabel, arc.nextstate}; }
  A Expand(StateId, const Element& e, uint32_t /*flags*/ = kArcValueFlags) const {
    return A(e.ilabel, e.olabel, A::Weight::One(), e.nextstate);
  }
};

template <class A>
struct StringCompactor : StatelessCompactor<StringCompactor<A>, kString | kAcceptor | kUnweighted> {
  using Element = Label;

  static const std::string& Type() {
    static const std::string type = "string";
    return type;
  }
  Element Compact(StateId, const A& arc) const { return arc.ilabel; }
  A Expand(StateId s, Element label, uint32_t /*flags*/ = kArcValueFlags) const {
    return A(label, label, A::Weight::One(), this->StateAfter(s, label));
  }
};

template <class A>
struct WeightedStringCompactor
    : StatelessCompactor<WeightedStringCompactor<A>, kString | kAcceptor> {
  struct Element {
    Label label;
    typename A::Weight weight;
  };
  static_assert(sizeof(Element) == 8);

  static const std::string& Type() {
    static const std::string type = "weighted_string";
    return type;
  }
  Element Compact(StateId, const A& arc) const { return {arc.ilabel, arc.weight}; }
  A Expand(StateId s, const Element& e, uint32_t /*flags*/ = kArcValueFlags) const {
    return A(e.label, e.label, e.weight, this->StateAfter(s, e.label));
  }
};

}  // namespace nlp_fst
