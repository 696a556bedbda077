#include "vocalis/fst/lookahead/lookahead_fsts.h"

#include "vocalis/fst/io/registry.h"

namespace nlp_fst {

const FstRegisterer<ArcLookAheadFst<StdArc>, ArcLookAheadFst<LogArc>,
                    InputLabelLookAheadFst<StdArc>, InputLabelLookAheadFst<LogArc>,
                    OutputLabelLookAheadFst<StdArc>, OutputLabelLookAheadFst<LogArc>>
    kLookAheadTypes;

}  // namespace nlp_fst
