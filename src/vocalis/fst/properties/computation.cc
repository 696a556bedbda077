#include "vocalis/fst/properties/computation.h"

#include <algorithm>

namespace nlp_fst {

bool internal::HasRepeatedLabel(std::vector<Label>* labels) {
  std::sort(labels->begin(), labels->end());
  return std::adjacent_find(labels->begin(), labels->end()) != labels->end();
}

template uint64_t ComputeProperties(const Fst<StdArc>&, uint64_t, uint64_t*, bool);
template uint64_t ComputeProperties(const Fst<LogArc>&, uint64_t, uint64_t*, bool);
template uint64_t ComputeProperties(const Fst<Log64Arc>&, uint64_t, uint64_t*, bool);

}  // namespace nlp_fst
