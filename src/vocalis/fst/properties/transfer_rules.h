// The properties of an algorithm's result, derived from those of its inputs. A rule claims only
// what holds for every input with the given properties. `delayed` tells a result that is computed
// on demand from one made in place.
#pragma once

#include <cstdint>

namespace nlp_fst {

uint64_t ComposeProperties(uint64_t props1, uint64_t props2);
uint64_t ConcatProperties(uint64_t props1, uint64_t props2, bool delayed);
// The flags describe the arcs that emit what is left of the output at a final state: whether their
// input label is other than epsilon, and whether those of one state differ in it.
uint64_t DeterminizeProperties(uint64_t props, bool has_final_label, bool distinct_final_labels);
uint64_t FactorWeightProperties(uint64_t props);
uint64_t ProjectProperties(uint64_t props, bool project_input);
uint64_t ReverseProperties(uint64_t props, bool has_superinitial);
uint64_t ReweightProperties(uint64_t props);
uint64_t RmEpsilonProperties(uint64_t props, bool delayed);
uint64_t ShortestPathProperties(uint64_t props, bool tree);
uint64_t UnionProperties(uint64_t props1, uint64_t props2, bool delayed);

}  // namespace nlp_fst
