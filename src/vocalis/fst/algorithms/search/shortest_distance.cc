#include "vocalis/fst/algorithms/search/shortest_distance.h"

namespace nlp_fst {

template void ShortestDistance(const StdFst&, std::vector<TropicalWeight>*, bool, float);

}  // namespace nlp_fst
