// Extremes, sums, counts and percentiles of the value arrays.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/arrays/value_arr.h"

namespace pictor {
namespace {

template <class T>
bool warnIfEmpty(const ert_TmplArr<T>& values, const char* operation) {
  if (values.empty()) ert_printMessage("%s const: array is empty", operation);
  return values.empty();
}

template <class T, class Better>
int32_t bestIndex(const ert_TmplArr<T>& values, Better better, const char* operation) {
  if (warnIfEmpty(values, operation)) return 0;
  return static_cast<int32_t>(std::min_element(values.begin(), values.end(), better) -
                              values.begin());
}

// A later element is taken unless the best so far is strictly better, which decides for NaN.
template <class T, class Better>
T bestValue(const ert_TmplArr<T>& values, Better better, const char* operation) {
  if (warnIfEmpty(values, operation)) return 0;
  T best = values[0];
  for (const T value : values) best = better(best, value) ? best : value;
  return best;
}

template <class T>
int32_t wrappingSum(const ert_TmplArr<T>& values) {
  return std::accumulate(values.begin(), values.end(), int32_t{0}, base::WrappingAdd);
}

// Starts from the first element, not from 0, so that a sum of negative zeros stays negative.
template <class Sum, class T>
Sum sumFromFirst(const ert_TmplArr<T>& values) {
  if (values.empty()) return 0;
  return std::accumulate(values.begin() + 1, values.end(), static_cast<Sum>(values[0]));
}

template <class T, class Compare>
int32_t countCompared(const ert_TmplArr<T>& values, Compare compare, T limit) {
  return static_cast<int32_t>(
      std::count_if(values.begin(), values.end(), [&](T value) { return compare(value, limit); }));
}

constexpr std::less<> kLess;
constexpr std::greater<> kGreater;

}  // namespace

int32_t ebs_ShortArr::sum() const {
  warnIfEmpty(*this, "int32 ebs_ShortArr::sum()");
  return wrappingSum(*this);
}

int32_t ebs_IntArr::minIndex() const {
  return bestIndex(*this, kLess, "int32 ebs_IntArr::minIndex()");
}
int32_t ebs_IntArr::maxIndex() const {
  return bestIndex(*this, kGreater, "int32 ebs_IntArr::maxIndex()");
}
int32_t ebs_IntArr::min() const { return bestValue(*this, kLess, "int32 ebs_IntArr::min()"); }
int32_t ebs_IntArr::max() const { return bestValue(*this, kGreater, "int32 ebs_IntArr::max()"); }
int32_t ebs_IntArr::sum() const { return wrappingSum(*this); }
int32_t ebs_IntArr::countGreater(int32_t value) const {
  return countCompared(*this, kGreater, value);
}
int32_t ebs_IntArr::countLess(int32_t value) const { return countCompared(*this, kLess, value); }

int32_t ebs_FloatArr::maxIndex() const {
  return bestIndex(*this, kGreater, "int32 ebs_FloatArr::maxIndex()");
}
float ebs_FloatArr::min() const { return bestValue(*this, kLess, "float ebs_FloatArr::min()"); }
float ebs_FloatArr::max() const { return bestValue(*this, kGreater, "float ebs_FloatArr::max()"); }
float ebs_FloatArr::sum() const { return static_cast<float>(sumFromFirst<double>(*this)); }
int32_t ebs_FloatArr::countGreater(float value) const {
  return countCompared(*this, kGreater, value);
}

float ebs_FloatArr::mean() const {
  return warnIfEmpty(*this, "float ebs_FloatArr::mean()") ? 0 : sum() / static_cast<float>(size());
}

float ebs_FloatArr::percentile(float fraction) const {
  constexpr const char* kPercentile = "float ebs_FloatArr::percentile( float fractionA ) const";
  if (empty()) throw ert_Error("%s: size %d is too small", kPercentile, size());
  // Written so that a NaN fraction, which passes "< 0" and "> 1" alike, is refused here too
  // instead of reaching ceil() and an undefined rank.
  if (!(fraction >= 0 && fraction <= 1)) {
    throw ert_RangeError("%s: fractionA ( %f ) is out of range [0, 1]", kPercentile, fraction);
  }
  ebs_FloatArr sorted;
  sorted.sort(*this, ebs_ASCENDING);
  const int32_t last = size() - 1;
  const auto rank = base::SaturatingCast<int32_t>(std::ceil(fraction * static_cast<float>(last)));
  return sorted[std::min(rank, last)];  // a large size can round up in float
}

int32_t ebs_DoubleArr::minIndex() const {
  return bestIndex(*this, kLess, "int32 ebs_DoubleArr::minIndex()");
}
double ebs_DoubleArr::min() const { return bestValue(*this, kLess, "double ebs_DoubleArr::min()"); }
double ebs_DoubleArr::max() const {
  return bestValue(*this, kGreater, "double ebs_DoubleArr::max()");
}

double ebs_DoubleArr::sum() const {
  warnIfEmpty(*this, "float ebs_DoubleArr::sum()");
  return sumFromFirst<double>(*this);
}

}  // namespace pictor
