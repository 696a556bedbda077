#include "vocalis/fst/algorithms/top_sort.h"

#include "vocalis/fst/vector_fst.h"

namespace nlp_fst {

std::optional<std::vector<StateId>> TopOrderVisitor::Order() const {
  if (!acyclic_) return std::nullopt;
  return InvertOrder(std::vector<StateId>(finished_.rbegin(), finished_.rend()));
}

std::vector<StateId> InvertOrder(const std::vector<StateId>& order) {
  std::vector<StateId> inverse(order.size());
  for (size_t i = 0; i < order.size(); ++i) inverse[order[i]] = static_cast<StateId>(i);
  return inverse;
}

void StateSort(StdMutableFst* fst, const std::vector<StateId>& order) {
  if (fst->Start() == kNoStateId) return;
  const StdVectorFst source(*fst);
  for (StateId s = 0; s < source.NumStates(); ++s) {
    std::vector<StdArc> arcs = CopyArcs(source, s);
    for (StdArc& arc : arcs) arc.nextstate = order[arc.nextstate];
    ReplaceArcs(fst, order[s], arcs);
    fst->SetFinal(order[s], source.Final(s));
  }
  fst->SetStart(order[source.Start()]);
  constexpr uint64_t kKept = kTrinaryProperties & ~PropertyPairs(kTopSorted | kString);
  fst->SetProperties(source.Properties(kKept, false), kTrinaryProperties);
}

bool TopSort(StdMutableFst* fst) {
  if (fst->Start() == kNoStateId) return true;
  const std::optional<std::vector<StateId>> order = TopOrder(*fst);
  if (!order) return false;
  StateSort(fst, *order);
  constexpr uint64_t kProven = kTopSorted | kAcyclic | kInitialAcyclic;
  fst->SetProperties(kProven, PropertyPairs(kProven));
  return true;
}

}  // namespace nlp_fst
