// The search behind ShortestPath when several paths are asked for.
#pragma once

#include "vocalis/fst/algorithms/search/shortest_path.h"

namespace nlp_fst {

void NShortestPaths(const StdFst& ifst, StdMutableFst* ofst, std::vector<TropicalWeight>* distance,
                    const ShortestPathOptions& options);

}  // namespace nlp_fst
