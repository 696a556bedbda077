#include "vocalis/fst/cache/cache_impl.h"

namespace nlp_fst {

template class CacheImpl<StdArc>;
template class CacheImpl<LogArc>;

}  // namespace nlp_fst
