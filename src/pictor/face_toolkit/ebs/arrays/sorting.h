// The toolkit's heap sort and its binary search.
//
// The sort is not stable, but callers rely on the order in which it leaves equal values.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ert/arr.h"

namespace pictor {

// Any other order leaves an array as it is.
inline constexpr int32_t ebs_ASCENDING = 0;
inline constexpr int32_t ebs_DESCENDING = 1;

// Sort the elements `first` to `last`, inclusive, of a float or int32 array; with first >= last
// they do nothing. An index array of the same size is permuted alongside. A range outside the
// array, or another size, is an ert_RangeError.
template <class T>
void ebs_heapSortAscend(ert_TmplArr<T>& values, int32_t first, int32_t last);
template <class T>
void ebs_heapSortDescend(ert_TmplArr<T>& values, int32_t first, int32_t last);
template <class T>
void ebs_heapSortAscend(ert_TmplArr<T>& values, ert_TmplArr<int32_t>& indices, int32_t first,
                        int32_t last);
template <class T>
void ebs_heapSortDescend(ert_TmplArr<T>& values, ert_TmplArr<int32_t>& indices, int32_t first,
                         int32_t last);

// Searches `size` elements, given by elementAt(rank) and sorted in either direction. Returns the
// rank of the last element equal to the value, or the one at which it would be inserted.
template <class T, class ElementAt>
int32_t ebs_sortedPosition(const T& value, int32_t size, ElementAt elementAt) {
  if (size == 0) return 0;
  const bool descending = elementAt(size - 1) < elementAt(0);
  const auto precedes = [descending](const T& left, const T& right) {
    return descending ? right < left : left < right;
  };
  int32_t bit = 1;
  while (bit <= (size - 1) / 2) bit *= 2;
  int32_t rank = 0;
  for (; bit != 0; bit /= 2) {
    if (rank + bit < size && !precedes(value, elementAt(rank + bit))) rank += bit;
  }
  return precedes(elementAt(rank), value) ? rank + 1 : rank;
}

}  // namespace pictor
