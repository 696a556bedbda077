#include "pictor/lp/presolve/substitution.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace optimization::trelp {
namespace {

// Two units in the last place.
constexpr double kNoiseRatio = 0x1p-51;

}  // namespace

bool LessOrEqualWithinTolerance(double a, double b, double tolerance) {
  if (std::isinf(b)) return a <= b;
  return a <= b + tolerance * std::max(1.0, std::min(std::abs(a), std::abs(b)));
}

double NearerToZero(double a, double b) {
  const double nearer = std::abs(a) < std::abs(b) ? a : b;
  return std::isinf(nearer) ? 0.0 : nearer;
}

double SumWithoutNoise(double a, double b) {
  const double sum = a + b;
  return std::abs(sum) > kNoiseRatio * std::max(std::abs(a), std::abs(b)) ? sum : 0.0;
}

void SubstituteColumn(LinearProgram& lp, int col, double value) {
  for (const auto [row, a] : lp.Column(col)) {
    lp.SetConstraintBounds(row, lp.ConstraintBounds(row).Minus(a * value));
  }
  lp.SetObjectiveOffset(lp.objective_offset() + value * lp.Cost(col));
}

void ShiftColumn(LinearProgram& lp, int col, double offset) {
  lp.SetVariableBounds(col, lp.VariableBounds(col).Minus(offset));
  SubstituteColumn(lp, col, offset);
}

SparseVector ScaledSum(const SparseVector& target, double multiplier, const SparseVector& source,
                       int kept_index) {
  SparseVector sum;
  sum.Reserve(source.size() + target.size());
  auto next = target.begin();
  for (const auto [index, a] : source) {
    if (index == kept_index) continue;
    for (; next != target.end() && next->index < index; ++next) {
      sum.AppendEntry(next->index, next->coefficient);
    }
    const bool is_common = next != target.end() && next->index == index;
    const double value = SumWithoutNoise(multiplier * a, is_common ? (next++)->coefficient : 0.0);
    if (value != 0.0) sum.AppendEntry(index, value);
  }
  for (; next != target.end(); ++next) sum.AppendEntry(next->index, next->coefficient);
  return sum;
}

}  // namespace optimization::trelp
