#include "pictor/face_toolkit/ert/arr.h"

#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

void ert_throwAllocationError(int64_t count, size_t elementBytes) {
  throw ert_Error("%s:\nFailed to allocate %i units of %i bytes\n",
                  "void ert_TmplArr<Type>::size( int32 sizeA )", count, elementBytes);
}

void ert_throwIndexError(int32_t index, int32_t size) {
  throw ert_RangeError("index %i is out of range [0, %i[", index, size);
}

int32_t ert_sizeProduct(int64_t first, int64_t second) {
  int32_t product = 0;
  if (first < 0 || second < 0 || __builtin_mul_overflow(first, second, &product)) {
    ert_throwAllocationError(first, static_cast<size_t>(second));
  }
  return product;
}

}  // namespace pictor
