// Trimming.
#pragma once

#include <vector>

#include "vocalis/fst/components.h"
#include "vocalis/fst/mutable_fst.h"

namespace nlp_fst {

// Deletes every state that lies on no path from the start to a final state. A transducer without
// such a path is left without states, and so without a start.
template <class A>
void Connect(MutableFst<A>* fst) {
  const Components components = FindComponents(*fst);
  std::vector<StateId> useless;
  for (StateId s = 0; s < fst->NumStates(); ++s) {
    if (!ValueAt(components.access, s) || !components.coaccess[s]) useless.push_back(s);
  }
  fst->DeleteStates(useless);
  fst->SetProperties(kAccessible | kCoAccessible, kAccessible | kCoAccessible);
}

extern template void Connect(StdMutableFst*);

}  // namespace nlp_fst
