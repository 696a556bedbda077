// Sequences, selections, sorted copies and searches of the value arrays.
#include <algorithm>
#include <cstdlib>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"

namespace pictor {
namespace {

template <class Array>
void sortCopy(Array& target, const Array& source, int32_t order) {
  target = source;
  if (order == ebs_ASCENDING) ebs_heapSortAscend(target, 0, target.size() - 1);
  if (order == ebs_DESCENDING) ebs_heapSortDescend(target, 0, target.size() - 1);
}

template <class Array>
ebs_IntArr sortCopyWithPositions(Array& target, const Array& source, int32_t order) {
  target = source;
  ebs_IntArr positions(target.size());
  positions.fillSequence();
  if (order == ebs_ASCENDING) ebs_heapSortAscend(target, positions, 0, target.size() - 1);
  if (order == ebs_DESCENDING) ebs_heapSortDescend(target, positions, 0, target.size() - 1);
  return positions;
}

template <class Test>
ebs_IntArr positionsWhere(const ebs_IntArr& values, Test test) {
  ebs_IntArr positions;
  for (int32_t i = 0; i < values.size(); ++i) {
    if (test(values[i])) positions.append(i);
  }
  return positions;
}

}  // namespace

void ebs_IntArr::fillSequence(int32_t order) {
  if (order != ebs_ASCENDING && order != ebs_DESCENDING) return;
  for (int32_t i = 0; i < size(); ++i) (*this)[i] = order == ebs_ASCENDING ? i : size() - 1 - i;
}

void ebs_IntArr::fillRange(int32_t from, int32_t to) {
  size(ert_sizeProduct(std::llabs(int64_t{to} - from) + 1, 1));
  for (int32_t i = 0; i < size(); ++i) (*this)[i] = to < from ? from - i : from + i;
}

void ebs_IntArr::replace(int32_t oldValue, int32_t newValue) {
  std::replace(begin(), end(), oldValue, newValue);
}

ebs_IntArr& ebs_IntArr::select(const ebs_IntArr& source, const ebs_IntArr& positions) {
  if (&source == this || &positions == this) {
    const ebs_IntArr copy(*this);
    return select(&source == this ? copy : source, &positions == this ? copy : positions);
  }
  // Every position is checked before the array changes, so that a bad one leaves it as it was.
  for (const int32_t position : positions) source.at(position);
  // Resized without keeping contents: the buffer, and with it the capacity, stays when it is
  // large enough.
  size(positions.size());
  for (int32_t i = 0; i < positions.size(); ++i) (*this)[i] = source[positions[i]];
  return *this;
}

ebs_IntArr& ebs_IntArr::subArr(const ebs_IntArr& source, int32_t position, int32_t length) {
  if (position < 0 || length < 0) {
    throw ert_Error(
        "ebs_IntArr& ebs_IntArr::subArr( const ebs_IntArr& intArrA, int32 positionA, int32 lengthA "
        "): positionA = %i or lengthA = %i is smaller 0",
        position, length);
  }
  if (position >= source.size()) {
    size(0);
    return *this;
  }
  const int32_t count = std::min(source.size() - position, length);
  if (&source == this) {
    // An exact-fit array reallocates on every change of size, which would drop the source.
    if (exactFit()) return subArr(ebs_IntArr(*this), position, length);
    // Within the capacity a resize keeps the buffer, and the elements move towards the front.
    size(count, position == 0);
  } else {
    size(count);
  }
  for (int32_t i = 0; i < count; ++i) (*this)[i] = source[position + i];
  return *this;
}

void ebs_IntArr::sortAscend() { sort(*this, ebs_ASCENDING); }
void ebs_FloatArr::sortAscend() { sort(*this, ebs_ASCENDING); }

void ebs_IntArr::sort(const ebs_IntArr& source, int32_t order) { sortCopy(*this, source, order); }

void ebs_FloatArr::sort(const ebs_FloatArr& source, int32_t order) {
  sortCopy(*this, source, order);
}

ebs_IntArr ebs_IntArr::sortedIndexArr(const ebs_IntArr& source, int32_t order) {
  return sortCopyWithPositions(*this, source, order);
}

ebs_IntArr ebs_FloatArr::sortedIndexArr(const ebs_FloatArr& source, int32_t order) {
  return sortCopyWithPositions(*this, source, order);
}

int32_t ebs_IntArr::sortedPosition(int32_t value) const {
  return ebs_sortedPosition(value, size(), [&](int32_t rank) { return (*this)[rank]; });
}

int32_t ebs_IntArr::sortedPosition(int32_t value, const ebs_IntArr& positions) const {
  return ebs_sortedPosition(value, size(), [&](int32_t rank) { return at(positions.at(rank)); });
}

ebs_IntArr ebs_IntArr::intersection(const ebs_IntArr& other) const {
  ebs_IntArr sorted;
  sorted.sort(other, ebs_ASCENDING);
  // Room for every element from the start: the result never reallocates, and its capacity is this
  // array's size.
  ebs_IntArr common;
  common.reserve(size());
  for (const int32_t value : *this) {
    if (std::binary_search(sorted.begin(), sorted.end(), value)) common.append(value);
  }
  return common;
}

ebs_IntArr ebs_IntArr::indexArrGreater(int32_t value) const {
  return positionsWhere(*this, [=](int32_t element) { return element > value; });
}

ebs_IntArr ebs_IntArr::indexArrLess(int32_t value) const {
  return positionsWhere(*this, [=](int32_t element) { return element < value; });
}

ebs_IntArr ebs_IntArr::indexArrNotLess(int32_t value) const {
  return positionsWhere(*this, [=](int32_t element) { return element >= value; });
}

}  // namespace pictor
