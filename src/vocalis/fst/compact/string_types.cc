#include "vocalis/fst/compact/compact_registerer.h"

namespace nlp_fst {

const CompactRegisterer<StringCompactor> kStringTypes;
const CompactRegisterer<WeightedStringCompactor> kWeightedStringTypes;

}  // namespace nlp_fst
