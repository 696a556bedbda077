// Arrays of values that are toolkit objects: each is an ert_TmplArr with a class header in front of
// the stream form of array_stream.h.
//
// The extremes of an empty array give 0 after a warning, and the index of an extreme is that of its
// first occurrence. As objects (`equals`) only the int32 and int64 arrays compare their elements.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/sorting.h"
#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ebs/values/complex.h"
#include "pictor/face_toolkit/ert/arr.h"

namespace pictor {

class ebs_AbsPhaseArr;
class ebs_ComplexArr;
class ebs_DoubleArr;

template <class T>
class ebs_TmplValueArr : public ebs_Object, public ert_TmplArr<T> {
 public:
  using ert_TmplArr<T>::ert_TmplArr;

  // The stream form behind the class header.
  void writeContent(esm_OutStream& out) const;
  void readContent(esm_InStream& in);

  // Releases the buffer.
  void clear() override { this->release(); }

  // The number of elements equal to the value.
  template <class Value>
  int32_t count(const Value& value) const {
    int32_t matches = 0;
    for (const T& element : *this) matches += element == value;
    return matches;
  }
};

class ebs_BoolArr : public ebs_TmplValueArr<bool> {
  EBS_VALUE_CLASS(ebs_BoolArr, ebs_Object);

 public:
  using ebs_TmplValueArr::ebs_TmplValueArr;
};

class ebs_ByteArr : public ebs_TmplValueArr<uint8_t> {
  EBS_VALUE_CLASS(ebs_ByteArr, ebs_Object);

 public:
  using ebs_TmplValueArr::ebs_TmplValueArr;
};

class ebs_ShortArr : public ebs_TmplValueArr<int16_t> {
  EBS_VALUE_CLASS(ebs_ShortArr, ebs_Object);

 public:
  using ebs_TmplValueArr::ebs_TmplValueArr;

  bool operator==(const ebs_ShortArr& other) const { return sameElements(other); }

  // Warns when the array is empty.
  int32_t sum() const;
};

// Assignable from the int64, float, byte, double, complex and magnitude-phase arrays; fractions are
// cut off, and of a complex value the magnitude counts.
class ebs_IntArr : public ebs_TmplValueArr<int32_t> {
  EBS_VALUE_CLASS(ebs_IntArr, ebs_Object);

 public:
  using ebs_TmplValueArr::ebs_TmplValueArr;
  ebs_IntArr() = default;
  explicit ebs_IntArr(const ebs_Object& source) { *this = source; }

  bool equals(const ebs_Object& other) const override;

  // 0, 1, ..., size - 1 in the given order.
  void fillSequence(int32_t order = ebs_ASCENDING);

  // Becomes `from` to `to`, inclusive, counting up or down.
  void fillRange(int32_t from, int32_t to);

  // The position of the first equal element, or the size.
  int32_t index(int32_t value) const { return indexOf(value); }
  bool contains(int32_t value) const { return indexOf(value) < size(); }
  void replace(int32_t oldValue, int32_t newValue);

  // Becomes the source's elements at the given positions; throws for one outside the source and
  // then leaves the array as it was. Like subArr, it keeps the buffer when it is large enough.
  ebs_IntArr& select(const ebs_IntArr& source, const ebs_IntArr& positions);

  // Becomes at most `length` of the source's elements from `position` on; negative values throw.
  ebs_IntArr& subArr(const ebs_IntArr& source, int32_t position, int32_t length);

  void sortAscend();

  // Becomes a sorted copy of the source. The second also returns where each element was.
  void sort(const ebs_IntArr& source, int32_t order);
  ebs_IntArr sortedIndexArr(const ebs_IntArr& source, int32_t order);

  // ebs_sortedPosition over the elements, or over the elements at `positions`. Those positions
  // are checked (ert_RangeError), so a short or stale position array cannot read outside either.
  int32_t sortedPosition(int32_t value) const;
  int32_t sortedPosition(int32_t value, const ebs_IntArr& positions) const;

  // The elements that also occur in the other array, in this one's order and with repetitions.
  ebs_IntArr intersection(const ebs_IntArr& other) const;

  int32_t minIndex() const;
  int32_t maxIndex() const;
  int32_t min() const;
  int32_t max() const;
  int32_t sum() const;  // wraps

  int32_t countGreater(int32_t value) const;
  int32_t countLess(int32_t value) const;

  // The ascending positions of the elements that compare so with the value.
  ebs_IntArr indexArrGreater(int32_t value) const;
  ebs_IntArr indexArrLess(int32_t value) const;
  ebs_IntArr indexArrNotLess(int32_t value) const;
};

// Assignable from an ebs_IntArr.
class ebs_Int64Arr : public ebs_TmplValueArr<int64_t> {
  EBS_VALUE_CLASS(ebs_Int64Arr, ebs_Object);

 public:
  using ebs_TmplValueArr::ebs_TmplValueArr;

  bool equals(const ebs_Object& other) const override;
};

class ebs_FloatArr : public ebs_TmplValueArr<float> {
  EBS_VALUE_CLASS(ebs_FloatArr, ebs_Object);

 public:
  using ebs_TmplValueArr::ebs_TmplValueArr;
  ebs_FloatArr() = default;
  explicit ebs_FloatArr(const ebs_Object& source) { *this = source; }

  // Equal sizes, and every pair within a relative 1e-4.
  bool operator==(const ebs_FloatArr& other) const;

  using ebs_TmplValueArr::append;
  void append(const ebs_FloatArr& other);

  // Become the narrowed values, or the magnitudes.
  void import(const ebs_DoubleArr& source);
  void import(const ebs_ComplexArr& source);
  void import(const ebs_AbsPhaseArr& source);

  void sortAscend();

  // Becomes a sorted copy of the source. The second also returns where each element was.
  void sort(const ebs_FloatArr& source, int32_t order);
  ebs_IntArr sortedIndexArr(const ebs_FloatArr& source, int32_t order);

  int32_t maxIndex() const;
  float min() const;
  float max() const;
  float sum() const;  // accumulated in double
  float mean() const;
  int32_t countGreater(float value) const;

  // The element of rank ceil(fraction * (size - 1)). Throws for an empty array and for a fraction
  // outside [0, 1].
  float percentile(float fraction) const;
};

// Assignable from the float, byte, int32, complex and magnitude-phase arrays.
class ebs_DoubleArr : public ebs_TmplValueArr<double> {
  EBS_VALUE_CLASS(ebs_DoubleArr, ebs_Object);

 public:
  using ebs_TmplValueArr::ebs_TmplValueArr;

  // Equal sizes, and every pair within a relative 1e-4.
  bool operator==(const ebs_DoubleArr& other) const;

  int32_t minIndex() const;
  double min() const;
  double max() const;
  double sum() const;  // warns when the array is empty
};

class ebs_ComplexArr : public ebs_TmplValueArr<ebs_Complex> {
  EBS_VALUE_CLASS(ebs_ComplexArr, ebs_Object);

 public:
  using ebs_TmplValueArr::ebs_TmplValueArr;
};

class ebs_AbsPhaseArr : public ebs_TmplValueArr<ebs_AbsPhase> {
  EBS_VALUE_CLASS(ebs_AbsPhaseArr, ebs_Object);

 public:
  using ebs_TmplValueArr::ebs_TmplValueArr;
};

class ebs_FloatArrArr : public ebs_TmplValueArr<ebs_FloatArr> {
  EBS_VALUE_CLASS(ebs_FloatArrArr, ebs_Object);

 public:
  using ebs_TmplValueArr::ebs_TmplValueArr;
};

class ebs_FloatArrArrArr : public ebs_TmplValueArr<ebs_FloatArrArr> {
  EBS_VALUE_CLASS(ebs_FloatArrArrArr, ebs_Object);

 public:
  using ebs_TmplValueArr::ebs_TmplValueArr;
};

// A work array; it is no object and has no stream form.
using ebs_IntArrArr = ert_TmplArr<ebs_IntArr>;

}  // namespace pictor
