// Registers the eight types of one compactor: four widths of position over two arc types. The
// forty types are spread over a few source files so that they compile side by side.
#pragma once

#include "vocalis/fst/compact/compact_fst.h"
#include "vocalis/fst/io/registry.h"

namespace nlp_fst {

template <template <class> class Compactor, class... Widths>
using CompactWidthsRegisterer = FstRegisterer<CompactFst<StdArc, Compactor<StdArc>, Widths>...,
                                              CompactFst<LogArc, Compactor<LogArc>, Widths>...>;

template <template <class> class Compactor>
using CompactRegisterer = CompactWidthsRegisterer<Compactor, uint8_t, uint16_t, uint32_t, uint64_t>;

}  // namespace nlp_fst
