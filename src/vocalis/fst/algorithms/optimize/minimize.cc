#include "vocalis/fst/algorithms/optimize/minimize.h"

#include <algorithm>

#include "vocalis/fst/algorithms/gallic/factor_weight.h"
#include "vocalis/fst/algorithms/gallic/gallic_mappers.h"
#include "vocalis/fst/algorithms/optimize/encode.h"
#include "vocalis/fst/algorithms/optimize/push.h"
#include "vocalis/fst/algorithms/optimize/state_partition.h"
#include "vocalis/fst/arc_sort.h"

namespace nlp_fst {
namespace {

// Deletes the arcs that weigh Zero and the states that are of no use.
template <class A>
void TrimToRealPaths(MutableFst<A>* fst) {
  const auto is_impossible = [](const A& arc) { return arc.weight == A::Weight::Zero(); };
  for (StateId s = 0; s < fst->NumStates(); ++s) {
    std::vector<A> arcs = CopyArcs(*fst, s);
    arcs.erase(std::remove_if(arcs.begin(), arcs.end(), is_impossible), arcs.end());
    if (arcs.size() != fst->NumArcs(s)) ReplaceArcs(fst, s, arcs);
  }
  Connect(fst);
}

template <class A>
std::vector<StateId> FindEquivalentStates(const MutableFst<A>& fst) {
  std::vector<AutomatonState> states(fst.NumStates());
  for (StateId s = 0; s < fst.NumStates(); ++s) {
    states[s].is_final = fst.Final(s) != A::Weight::Zero();
    for (const A& arc : Arcs(fst, s)) states[s].transitions.push_back({arc.ilabel, arc.nextstate});
  }
  const std::optional<std::vector<StateId>> order = TopOrder(fst);
  return order ? PartitionAcyclic(states, InvertOrder(*order)) : PartitionCyclic(states);
}

// The lowest state of each class stands for it; the others lose every way in, and are trimmed.
template <class A>
void MergeClasses(MutableFst<A>* fst, const std::vector<StateId>& class_of) {
  std::vector<StateId> representative(fst->NumStates());
  for (StateId s = fst->NumStates() - 1; s >= 0; --s) representative[class_of[s]] = s;
  for (StateId s = 0; s < fst->NumStates(); ++s) {
    if (representative[class_of[s]] != s) continue;
    std::vector<A> arcs = CopyArcs(*fst, s);
    for (A& arc : arcs) arc.nextstate = representative[class_of[arc.nextstate]];
    arcs.erase(std::unique(arcs.begin(), arcs.end()), arcs.end());
    ReplaceArcs(fst, s, arcs);
  }
  fst->SetStart(representative[class_of[fst->Start()]]);
  Connect(fst);
}

template <class A>
void MinimizeUnweighted(MutableFst<A>* fst) {
  constexpr uint64_t kRequired = kAcceptor | kUnweighted;
  if (fst->Properties(kRequired, true) != kRequired) {
    FST_ERROR() << "Fst is not an unweighted acceptor";
    return fst->SetError();
  }
  TrimToRealPaths(fst);
  if (fst->NumStates() == 0) return;
  SortArcsByLabel(fst, ArcOrder::kByInput);
  MergeClasses(fst, FindEquivalentStates(*fst));
}

// Once pushed, the weights of equivalent states are equal, and can be treated as part of the
// labels.
template <class A>
void MinimizeWeighted(MutableFst<A>* fst, float delta) {
  PushWeights(fst, delta);
  if (fst->Properties(kError, false)) return;
  QuantizeMapper<A> quantizer{delta};
  ArcMap(fst, &quantizer);
  EncodeMapper<A> encoder(kEncodeLabels | kEncodeWeights, kEncode);
  Encode(fst, &encoder);
  MinimizeUnweighted(fst);
  Decode(fst, encoder);
}

void MinimizeTransducer(StdMutableFst* fst, StdMutableFst* sfst, float delta) {
  using Arc = GallicArc<GALLIC_LEFT>;
  VectorFst<Arc> acceptor;
  ToGallicMapper<GALLIC_LEFT> to_gallic;
  ArcMap(*fst, &acceptor, &to_gallic);
  MinimizeWeighted(&acceptor, delta);
  if (acceptor.Properties(kError, false)) return fst->SetError();

  if (sfst) {
    sfst->SetOutputSymbols(fst->OutputSymbols());
    GallicToNewSymbolMapper to_new_symbols(sfst);
    ArcMap(acceptor, fst, &to_new_symbols);
    fst->SetOutputSymbols(sfst->InputSymbols());
  } else {
    const auto output_symbols = fst->OutputSymbols() ? fst->OutputSymbols()->Copy() : nullptr;
    FromGallicMapper<GALLIC_LEFT> from_gallic;
    ArcMap(FactorWeightFst<Arc>(acceptor), fst, &from_gallic);
    fst->SetOutputSymbols(output_symbols.get());
  }
}

}  // namespace

void Minimize(StdMutableFst* fst, StdMutableFst* sfst, float delta) {
  const uint64_t props = fst->Properties(kAcceptor | kIDeterministic | kWeighted, true);
  if (!(props & kIDeterministic)) {
    FST_ERROR() << "Fst is not deterministic";
    return fst->SetError();
  }
  if ((props & kAcceptor) && !(props & kWeighted)) return MinimizeUnweighted(fst);
  TrimToRealPaths(fst);
  if (props & kAcceptor) {
    MinimizeWeighted(fst, delta);
  } else {
    MinimizeTransducer(fst, sfst, delta);
  }
}

void MinimizeAcceptor(StdMutableFst* fst) { MinimizeUnweighted(fst); }

}  // namespace nlp_fst
