// Weight pushing moves weight along the paths towards the start without changing any path's total,
// so that states with the same future also look the same.
#pragma once

#include <vector>

#include "vocalis/fst/algorithms/search/shortest_distance.h"

namespace nlp_fst {
namespace internal {

// Multiplies every path by `weight`, at its front.
template <class A>
void PrependWeight(MutableFst<A>* fst, const typename A::Weight& weight) {
  const StateId start = fst->Start();
  if (fst->Properties(kInitialAcyclic, true)) {
    EditArcs(fst, start, [&](A& arc) { arc.weight = Times(weight, arc.weight); });
    fst->SetFinal(start, Times(weight, fst->Final(start)));
  } else {
    fst->SetStart(fst->AddState());
    fst->AddArc(fst->Start(), A(kEpsilon, kEpsilon, weight, start));
  }
}

}  // namespace internal

// Afterwards the distance from every state but the start to the final states is One. If the start
// lies on a cycle, a new one with an epsilon arc carries the total.
template <class A>
void PushWeights(MutableFst<A>* fst, float delta = kDelta) {
  using Weight = typename A::Weight;
  std::vector<Weight> to_final;
  ShortestDistance(*fst, &to_final, true, delta);
  // Distances that are no number would make every weight no number: the weights stay, marked.
  if (IsFailedDistance(to_final)) return fst->SetError();
  if (fst->NumStates() == 0) return;
  to_final.resize(fst->NumStates(), Weight::Zero());

  for (StateId s = 0; s < fst->NumStates(); ++s) {
    if (to_final[s] == Weight::Zero()) continue;
    EditArcs(fst, s, [&](A& arc) {
      if (to_final[arc.nextstate] == Weight::Zero()) return;
      arc.weight = Divide(Times(arc.weight, to_final[arc.nextstate]), to_final[s], DIVIDE_LEFT);
    });
    fst->SetFinal(s, Divide(fst->Final(s), to_final[s], DIVIDE_LEFT));
  }
  // Without a start there is no total to carry, but the weights are pushed all the same.
  if (fst->Start() != kNoStateId && IsWeighted(to_final[fst->Start()])) {
    internal::PrependWeight(fst, to_final[fst->Start()]);
  }
  fst->SetProperties(ReweightProperties(fst->Properties(kFstProperties, false)), kFstProperties);
}

}  // namespace nlp_fst
