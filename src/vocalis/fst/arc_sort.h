// Sorts the arcs of every state by one of their labels, as matchers need them.
#pragma once

#include <algorithm>
#include <vector>

#include "vocalis/fst/mutable_fst.h"

namespace nlp_fst {

enum class ArcOrder { kByInput, kByOutput };

// Arcs with equal labels keep their order. A transducer without a start state is left alone.
template <class A>
void SortArcsByLabel(MutableFst<A>* fst, ArcOrder order) {
  if (fst->Start() == kNoStateId) return;
  const bool by_input = order == ArcOrder::kByInput;
  const auto comes_before = [by_input](const A& a, const A& b) {
    return by_input ? a.ilabel < b.ilabel : a.olabel < b.olabel;
  };
  const uint64_t props = fst->Properties(kFstProperties, false);
  // A state with fewer than two arcs is already in order, and its final weight is never touched:
  // rewriting either would change only property bits, and all of those are set below.
  for (StateId s = 0; s < fst->NumStates(); ++s) {
    if (fst->NumArcs(s) < 2) continue;
    std::vector<A> arcs = CopyArcs(*fst, s);
    std::stable_sort(arcs.begin(), arcs.end(), comes_before);
    ReplaceArcs(fst, s, arcs);
  }
  constexpr uint64_t kBothSorted = kILabelSorted | kOLabelSorted;
  const uint64_t one_sorted = by_input ? kILabelSorted : kOLabelSorted;
  const uint64_t sorted = props & kAcceptor ? kBothSorted : one_sorted;
  fst->SetProperties((props & ~PropertyPairs(kBothSorted)) | sorted, kFstProperties);
}

}  // namespace nlp_fst
