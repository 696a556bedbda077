#include "vocalis/fst/compact/compact_registerer.h"

namespace nlp_fst {

const CompactRegisterer<AcceptorCompactor> kAcceptorTypes;
const CompactRegisterer<UnweightedAcceptorCompactor> kUnweightedAcceptorTypes;

}  // namespace nlp_fst
