#include "pictor/lp/presolve/substitution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "pictor/lp/data/column_comparison.h"

namespace optimization::trelp {
namespace {

// Two units in the last place.
constexpr double kNoiseRatio = 0x1p-51;

}  // namespace

Bounds QuotientBounds(Bounds bounds, double coefficient) {
  const auto quotient = [&](double bound) {
    return std::isinf(bound) ? bound / coefficient : WithinDoubles(bound / coefficient);
  };
  return coefficient > 0.0 ? Bounds{quotient(bounds.lower), quotient(bounds.upper)}
                           : Bounds{quotient(bounds.upper), quotient(bounds.lower)};
}

double NearerToZero(double a, double b) {
  const double nearer = std::abs(a) < std::abs(b) ? a : b;
  return std::isinf(nearer) ? 0.0 : nearer;
}

bool LosesBoundPastDoubles(Bounds implied, Bounds own) {
  return (std::isnan(implied.lower) && !own.HasLower()) ||
         (std::isnan(implied.upper) && !own.HasUpper());
}

void ShiftColumn(LinearProgram& lp, int col, double offset) {
  lp.SetVariableBounds(col, lp.VariableBounds(col).Minus(offset));
  SubstituteColumn(lp, col, offset);
}

namespace {

// The magnitude of own + numerator / denominator * a in exact arithmetic, from the products' own
// rounding errors: 0.0 where they cancel exactly. A remainder below the smallest normal double
// keeps few of its digits, or none (1e-200 times 1e-270 is no double at all): it is at most that
// smallest normal double, which is not 0 unless the products cancel.
double ExactRemainder(double own, double numerator, double denominator, double a) {
  if (CompareProducts(own, denominator, -numerator, a) == 0) return 0.0;
  const double p = own * denominator;
  const double q = numerator * a;
  const double remainder =
      ((p + q) + (std::fma(own, denominator, -p) + std::fma(numerator, a, -q))) / denominator;
  if (std::isfinite(remainder)) {
    return std::max(std::abs(remainder) * (1.0 + 0x1p-50), std::numeric_limits<double>::min());
  }
  return 2.0 * kNoiseRatio * std::max(std::abs(own), std::abs(numerator / denominator * a));
}

}  // namespace

SparseVector ScaledSum(const SparseVector& target, double numerator, double denominator,
                       const SparseVector& source, int kept_index,
                       std::vector<SparseEntry>& dropped) {
  const double multiplier = numerator / denominator;
  SparseVector sum;
  sum.Reserve(source.size() + target.size());
  auto next = target.begin();
  for (const auto [index, a] : source) {
    if (index == kept_index) continue;
    for (; next != target.end() && next->index < index; ++next) {
      sum.AppendEntry(next->index, next->coefficient);
    }
    const bool is_common = next != target.end() && next->index == index;
    const double own = is_common ? (next++)->coefficient : 0.0;
    const double value = SumWithoutNoise(multiplier * a, own);
    if (value != 0.0) {
      sum.AppendEntry(index, value);
    } else {
      const double left = ExactRemainder(own, numerator, denominator, a);
      if (left != 0.0) dropped.push_back({index, left});
    }
  }
  for (; next != target.end(); ++next) sum.AppendEntry(next->index, next->coefficient);
  return sum;
}

bool HaveNormalRatios(const IndexList& indices, const DenseVector& factors) {
  double smallest = kInfinity;
  double largest = 0.0;
  for (const int index : indices) {
    smallest = std::min(smallest, std::abs(factors[index]));
    largest = std::max(largest, std::abs(factors[index]));
  }
  return indices.empty() ||
         (std::isnormal(smallest / largest) && std::isnormal(largest / smallest));
}

bool IsMadeOfNumbers(const SparseVector& vector) {
  return std::all_of(vector.begin(), vector.end(),
                     [](const SparseEntry& entry) { return std::isfinite(entry.coefficient); });
}

}  // namespace optimization::trelp
