// Stream forms, conversions and comparisons. The rest is in value_arr_search.cc and
// value_arr_statistics.cc.
#include "pictor/face_toolkit/ebs/arrays/value_arr.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/arrays/array_stream.h"
#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

// The number that an element stands for in an array of another type.
template <class T>
T numberOf(T value) {
  return value;
}
float numberOf(const ebs_Complex& value) { return value.abs(); }
float numberOf(const ebs_AbsPhase& value) { return value.abs; }

template <class Target, class Source>
void convert(Target& target, const Source& source) {
  using Element = typename Target::value_type;
  target.size(source.size());
  for (int32_t i = 0; i < source.size(); ++i) {
    const auto number = numberOf(source[i]);
    if constexpr (std::is_integral_v<Element> && std::is_floating_point_v<decltype(number)>) {
      // Truncated toward zero. A value beyond the integer's range, or NaN, would make the plain
      // cast undefined; it gives the nearest limit (NaN 0) instead.
      target[i] = base::SaturatingCast<Element>(number);
    } else {
      target[i] = static_cast<Element>(number);
    }
  }
}

// Lists the content, and the other arrays that can be assigned to this one.
template <class... Sources, class Array>
void describeArray(ebs_Schema<Array>& s) {
  s.custom(&Array::writeContent, &Array::readContent);
  (s.template assignFrom<Sources>(convert<Array, Sources>), ...);
}

template <class T>
bool nearlyEqual(const ert_TmplArr<T>& left, const ert_TmplArr<T>& right) {
  constexpr double kTolerance = static_cast<T>(1e-4);
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](T a, T b) {
    return std::abs(a - b) <= std::max(std::abs(a), std::abs(b)) * kTolerance;
  });
}

template <class Array>
bool equalElements(const Array& array, const ebs_Object& object) {
  const auto* other = ebs_cast<Array>(&object);
  return other && array.sameElements(*other);
}

}  // namespace

template <class T>
void ebs_TmplValueArr<T>::writeContent(esm_OutStream& out) const {
  if constexpr (std::is_same_v<T, ebs_FloatArr>) {
    ebs_writeArray(out, *this, " (\n", ", \n");
  } else {
    ebs_writeArray(out, *this);
  }
}

template <class T>
void ebs_TmplValueArr<T>::readContent(esm_InStream& in) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, float>) {
    ebs_readArrayOrOpenList(in, *this);
  } else {
    ebs_readArray(in, *this);
  }
}

template class ebs_TmplValueArr<bool>;
template class ebs_TmplValueArr<uint8_t>;
template class ebs_TmplValueArr<int16_t>;
template class ebs_TmplValueArr<int32_t>;
template class ebs_TmplValueArr<int64_t>;
template class ebs_TmplValueArr<float>;
template class ebs_TmplValueArr<double>;
template class ebs_TmplValueArr<ebs_Complex>;
template class ebs_TmplValueArr<ebs_AbsPhase>;
template class ebs_TmplValueArr<ebs_FloatArr>;
template class ebs_TmplValueArr<ebs_FloatArrArr>;

EBS_DEFINE_VALUE_CLASS(ebs_BoolArr);
EBS_DEFINE_VALUE_CLASS(ebs_ByteArr);
EBS_DEFINE_VALUE_CLASS(ebs_ShortArr);
EBS_DEFINE_VALUE_CLASS(ebs_IntArr);
EBS_DEFINE_VALUE_CLASS(ebs_Int64Arr);
EBS_DEFINE_VALUE_CLASS(ebs_FloatArr);
EBS_DEFINE_VALUE_CLASS(ebs_DoubleArr);
EBS_DEFINE_VALUE_CLASS(ebs_ComplexArr);
EBS_DEFINE_VALUE_CLASS(ebs_AbsPhaseArr);
EBS_DEFINE_VALUE_CLASS(ebs_FloatArrArr);
EBS_DEFINE_VALUE_CLASS(ebs_FloatArrArrArr);

void ebs_BoolArr::describe(ebs_Schema<Self>& s) { describeArray(s); }
void ebs_ByteArr::describe(ebs_Schema<Self>& s) { describeArray(s); }
void ebs_ShortArr::describe(ebs_Schema<Self>& s) { describeArray(s); }
void ebs_Int64Arr::describe(ebs_Schema<Self>& s) { describeArray<ebs_IntArr>(s); }
void ebs_FloatArr::describe(ebs_Schema<Self>& s) { describeArray(s); }
void ebs_ComplexArr::describe(ebs_Schema<Self>& s) { describeArray(s); }
void ebs_AbsPhaseArr::describe(ebs_Schema<Self>& s) { describeArray(s); }
void ebs_FloatArrArr::describe(ebs_Schema<Self>& s) { describeArray(s); }
void ebs_FloatArrArrArr::describe(ebs_Schema<Self>& s) { describeArray(s); }

void ebs_IntArr::describe(ebs_Schema<Self>& s) {
  describeArray<ebs_Int64Arr, ebs_FloatArr, ebs_ByteArr, ebs_DoubleArr, ebs_ComplexArr,
                ebs_AbsPhaseArr>(s);
}

void ebs_DoubleArr::describe(ebs_Schema<Self>& s) {
  describeArray<ebs_FloatArr, ebs_ByteArr, ebs_IntArr, ebs_ComplexArr, ebs_AbsPhaseArr>(s);
}

bool ebs_IntArr::equals(const ebs_Object& other) const { return equalElements(*this, other); }
bool ebs_Int64Arr::equals(const ebs_Object& other) const { return equalElements(*this, other); }

bool ebs_FloatArr::operator==(const ebs_FloatArr& other) const { return nearlyEqual(*this, other); }

bool ebs_DoubleArr::operator==(const ebs_DoubleArr& other) const {
  return nearlyEqual(*this, other);
}

void ebs_FloatArr::append(const ebs_FloatArr& other) {
  // By index and up to the present size, since the other array may be this one.
  for (int32_t i = 0, count = other.size(); i < count; ++i) append(other[i]);
}

void ebs_FloatArr::import(const ebs_DoubleArr& source) { convert(*this, source); }
void ebs_FloatArr::import(const ebs_ComplexArr& source) { convert(*this, source); }
void ebs_FloatArr::import(const ebs_AbsPhaseArr& source) { convert(*this, source); }

}  // namespace pictor
