#include "tests/support/fst/sample_fsts.h"

#include <algorithm>
#include <set>

namespace nlp_fst {

StdVectorFst MakeFst(const std::vector<ArcRow>& arcs,
                     const std::vector<std::pair<StateId, float>>& finals) {
  StdVectorFst fst;
  const auto add_states_up_to = [&fst](StateId s) {
    while (fst.NumStates() <= s) fst.AddState();
  };
  fst.SetStart(fst.AddState());
  for (const ArcRow& row : arcs) {
    add_states_up_to(std::max(row.from, row.to));
    fst.AddArc(row.from, StdArc(row.ilabel, row.olabel, row.weight, row.to));
  }
  for (const auto& [s, weight] : finals) {
    add_states_up_to(s);
    fst.SetFinal(s, weight);
  }
  return fst;
}

StdVectorFst RandomFst(std::mt19937& random, const RandomFstShape& shape) {
  const auto between = [&random](int low, int high) -> int {
    return low + random() % (high - low + 1);
  };
  const auto has = [&shape](uint64_t property) { return (shape.properties & property) != 0; };
  const auto draw_weight = [&] { return has(kUnweighted) ? 0.0f : 0.25f * between(0, 8); };

  StdVectorFst fst;
  const StateId last = between(0, shape.max_states - 1);
  for (StateId s = 0; s <= last; ++s) fst.AddState();
  fst.SetStart(0);
  for (StateId s = 0; s <= last; ++s) {
    if (s == last || (!has(kString) && between(0, 3) == 0)) fst.SetFinal(s, draw_weight());
    if (s == last && has(kAcyclic | kString)) break;
    std::set<Label> used;
    for (int n = has(kString) ? 1 : between(s == 0, shape.max_arcs); n > 0; --n) {
      const Label ilabel = between(has(kNoIEpsilons), shape.max_label);
      if (!used.insert(ilabel).second && has(kIDeterministic)) continue;
      const Label olabel = has(kAcceptor) ? ilabel : between(0, shape.max_label);
      const StateId next = has(kString) ? s + 1 : between(has(kAcyclic) ? s + 1 : 0, last);
      fst.AddArc(s, StdArc(ilabel, olabel, draw_weight(), next));
    }
  }
  return fst;
}

}  // namespace nlp_fst
