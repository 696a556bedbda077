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
void ets_readTuple(esm_InStream& in, Tuple& tuple) {
  for (int i = 0; i < kSize; ++i) {
    in.label(i == 0 ? "(" : ",");
    if constexpr (std::rank_v<Tuple> == 2) {
      ets_readTuple<kSize>(in, tuple[i]);
    } else {
      in >> tuple[i];
    }
  }
  in.label(")");
}

}  // namespace pictor
