// The oracle for the algorithms: what a small transducer means, found by walking its paths.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "vocalis/fst/fst.h"

namespace nlp_fst {

using LabelString = std::vector<Label>;
// The input and the output of a path, without epsilons.
using StringPair = std::pair<LabelString, LabelString>;
// The least weight of each pair.
using Relation = std::map<StringPair, float>;

// Enters a pair, or lowers its weight. Tells whether the relation changed.
bool Relate(Relation* relation, const StringPair& pair, float weight);

// All pairs of at most `max_length` labels on each side. No cycle may have a negative weight.
Relation RelationOf(const StdFst& fst, size_t max_length = 1000);

// Every path of an acyclic transducer, with its weight.
std::vector<std::pair<StringPair, float>> AllPaths(const StdFst& fst);

// Whether the stored properties are true.
bool PropertiesHold(const StdFst& fst);

}  // namespace nlp_fst
