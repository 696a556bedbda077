// The stream form that arrays of values share, for any element type with `<<` and `>>`.
//
// Text is "size = 3 ( 1, 2.5, 3 )". Binary is the size as an int32 and the elements.
#pragma once

#include <type_traits>

#include "pictor/face_toolkit/ert/arr.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {

// Numbers lie in binary streams as they do in memory. A bool does not: any non-zero byte is true.
template <class T>
inline constexpr bool ebs_kIsStoredAsBlock = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

template <class T>
void ebs_writeArray(esm_OutStream& out, const ert_TmplArr<T>& values, const char* opening = " ( ",
                    const char* separator = ", ") {
  (out.label("size = ") << values.size()).label(opening);
  if (ebs_kIsStoredAsBlock<T> && !out.isText()) {
    out.write(values.data(), sizeof(T), values.size());
    return;
  }
  for (int32_t i = 0; i < values.size(); ++i) out.label(i == 0 ? "" : separator) << values[i];
  out.label(" )");
}

// A size that is negative or larger than the data is a parse error.
template <class T>
void ebs_readArray(esm_InStream& in, ert_TmplArr<T>& values) {
  in.label("size =");
  if (ebs_kIsStoredAsBlock<T> && !in.isText()) {
    values.sizeForOverwrite(in.readCount(sizeof(T)));
    in.read(values.data(), sizeof(T), values.size());
    return;
  }
  values.size(in.readCount());
  in.label("(");
  for (int32_t i = 0; i < values.size(); ++i) {
    if (i > 0) in.label(",");
    if constexpr (std::is_same_v<T, uint8_t>) {
      values[i] = static_cast<uint8_t>(in.value<int16_t>());  // so that -1 is 255
    } else {
      in >> values[i];
    }
  }
  in.label(")");
}

// Also accepts the open text form "( 1 2, 3 )", without a size and with optional commas.
template <class T>
void ebs_readArrayOrOpenList(esm_InStream& in, ert_TmplArr<T>& values) {
  if (!in.isText() || in.lookAhead("size =")) {
    ebs_readArray(in, values);
    return;
  }
  values.size(0);
  in.expect("(");
  while (!in.match(")")) {
    const int64_t start = in.tellg();
    const T value = in.value<T>();
    in.match(",");
    // What is no number reads as 0 without being consumed.
    if (in.tellg() == start) in.expect(")");
    values.append(value);
  }
}

}  // namespace pictor
