// Reversal, for the algorithms that need to look backwards.
#pragma once

#include "vocalis/fst/mutable_fst.h"
#include "vocalis/fst/properties/transfer_rules.h"

namespace nlp_fst {

// Replaces `ofst` by `ifst` with every path turned around. State s becomes s + 1; state 0 is a new
// start with an epsilon arc to each state that was final, carrying the final weight.
template <class A>
void Reverse(const Fst<A>& ifst, MutableFst<ReverseArc<A>>* ofst) {
  using Arc = ReverseArc<A>;
  StartResult(ifst, ofst);
  if (ifst.Properties(kExpanded, false)) ofst->ReserveStates(CountStates(ifst) + 1);
  const StateId superinitial = ofst->AddState();
  const auto image_of = [ofst](StateId s) {
    while (ofst->NumStates() <= s + 1) ofst->AddState();
    return s + 1;
  };
  for (const StateId s : States(ifst)) {
    const StateId image = image_of(s);
    if (s == ifst.Start()) ofst->SetFinal(image);
    if (const auto weight = ifst.Final(s); weight != A::Weight::Zero()) {
      ofst->AddArc(superinitial, Arc(kEpsilon, kEpsilon, weight.Reverse(), image));
    }
    for (const A& arc : Arcs(ifst, s)) {
      ofst->AddArc(image_of(arc.nextstate),
                   Arc(arc.ilabel, arc.olabel, arc.weight.Reverse(), image));
    }
  }
  ofst->SetStart(superinitial);
  // Without a start, the input's claims about its cycles were never tested.
  const uint64_t trusted = ifst.Start() == kNoStateId ? kError : kCopyProperties;
  const uint64_t derived = ReverseProperties(ifst.Properties(trusted, false), true);
  ofst->SetProperties(derived, derived);
}

}  // namespace nlp_fst
