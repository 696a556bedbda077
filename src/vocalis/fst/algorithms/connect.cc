#include "vocalis/fst/algorithms/connect.h"

namespace nlp_fst {

template void Connect(StdMutableFst*);

}  // namespace nlp_fst
