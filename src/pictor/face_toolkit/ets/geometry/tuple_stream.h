// The stream form of small vectors, "( 1, 2 )", and of small matrices, "( ( 1, 2 ), ( 3, 4 ) )".
// Binary has the numbers alone.
#pragma once

#include <type_traits>

#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {

template <int kSize, class Tuple>
void ets_writeTuple(esm_OutStream& out, const Tuple& tuple) {
  for (int i = 0; i < kSize; ++i) {
    out.label(i == 0 ? "( " : ", ");
    if constexpr (std::rank_v<Tuple> == 2) {
      ets_writeTuple<kSize>(out, tuple[i]);
    } else {
      out << tuple[i];
    }
  }
  out.label(" )");
}

template <int kSize, class Tuple>
void ets_readElements(esm_InStream& in, Tuple& tuple) {
  for (int i = 0; i < kSize; ++i) {
    if (i > 0) in.label(",");
    in >> tuple[i];
  }
}

template <int kSize, class Tuple>
void ets_readTuple(esm_InStream& in, Tuple& tuple) {
  in.label("(");
  ets_readElements<kSize>(in, tuple);
  in.label(")");
}

// A matrix's rows are parted by "),". The double matrices read "( (", "), (" and ") )" each as
// one word, so their text refuses "((" where the float matrices take it.
template <int kSize, class Rows>
void ets_readRows(esm_InStream& in, Rows& rows, bool joinedBrackets) {
  if (!joinedBrackets) in.label("(");
  for (int r = 0; r < kSize; ++r) {
    if (joinedBrackets) {
      in.label(r == 0 ? "( (" : "), (");
    } else {
      if (r > 0) in.label("),");
      in.label("(");
    }
    ets_readElements<kSize>(in, rows[r]);
  }
  in.label(joinedBrackets ? ") )" : ")");
  if (!joinedBrackets) in.label(")");
}

}  // namespace pictor
