#include "vocalis/fst/compact/compact_registerer.h"

namespace nlp_fst {

const CompactRegisterer<UnweightedCompactor> kUnweightedTypes;

}  // namespace nlp_fst
