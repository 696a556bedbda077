#include "tests/support/lp/oracles.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "base/strings.h"

namespace optimization::trelp {
namespace {

// normal x <= limit, with the limit as the last number.
using HalfSpace = DenseVector;

// Infinite column bounds are replaced by `box`.
std::vector<HalfSpace> HalfSpacesOf(const LinearProgram& lp, double box) {
  std::vector<HalfSpace> half_spaces;
  const auto add = [&](DenseVector normal, Bounds bounds) {
    for (const double limit : {bounds.upper, -bounds.lower}) {
      if (std::isfinite(limit)) half_spaces.emplace_back(normal).push_back(limit);
      for (double& a : normal) a = -a;
    }
  };
  for (int col = 0; col < lp.num_cols(); ++col) {
    DenseVector unit(lp.num_cols(), 0.0);
    unit[col] = 1.0;
    add(unit, {std::max(lp.VariableBounds(col).lower, -box),
               std::min(lp.VariableBounds(col).upper, box)});
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    DenseVector normal;
    for (int col = 0; col < lp.num_cols(); ++col)
      normal.push_back(lp.Column(col).CoefficientAt(row));
    add(normal, lp.ConstraintBounds(row));
  }
  return half_spaces;
}

// The one point on all the boundaries, by Gauss-Jordan elimination.
std::optional<DenseVector> Intersection(std::vector<HalfSpace> planes) {
  const int n = Size(planes);
  for (int k = 0; k < n; ++k) {
    for (int i = k + 1; i < n; ++i) {
      if (std::abs(planes[i][k]) > std::abs(planes[k][k])) std::swap(planes[i], planes[k]);
    }
    if (std::abs(planes[k][k]) < 1e-9) return std::nullopt;
    for (int i = 0; i < n; ++i) {
      const double factor = i == k ? 0.0 : planes[i][k] / planes[k][k];
      for (int j = k; j <= n; ++j) planes[i][j] -= factor * planes[k][j];
    }
  }
  DenseVector point(n);
  for (int k = 0; k < n; ++k) point[k] = planes[k][n] / planes[k][k];
  return point;
}

double Dot(const DenseVector& coefficients, const DenseVector& point) {
  double sum = 0.0;
  for (int i = 0; i < Size(point); ++i) sum += coefficients[i] * point[i];
  return sum;
}

// The least cost, in minimising form, of the vertices on the chosen planes and later ones.
double LeastCost(const LinearProgram& lp, const std::vector<HalfSpace>& all, int first,
                 std::vector<HalfSpace>& chosen) {
  if (Size(chosen) == lp.num_cols()) {
    const std::optional<DenseVector> point = Intersection(chosen);
    const auto holds = [&](const HalfSpace& h) { return Dot(h, *point) <= h.back() + 1e-7; };
    if (!point || !std::all_of(all.begin(), all.end(), holds)) return kInfinity;
    return lp.DirectionSign() * Dot(lp.objective_coefficients(), *point);
  }
  double least = kInfinity;
  for (int i = first; i < Size(all); ++i) {
    chosen.push_back(all[i]);
    least = std::min(least, LeastCost(lp, all, i + 1, chosen));
    chosen.pop_back();
  }
  return least;
}

double LeastCostInBox(const LinearProgram& lp, double box) {
  std::vector<HalfSpace> chosen;
  return LeastCost(lp, HalfSpacesOf(lp, box), 0, chosen);
}

// One variable or row, with the magnitudes of the sums that its value and its price came from.
struct Priced {
  Bounds bounds;
  double value = 0.0;
  double value_scale = 1.0;
  double price = 0.0;  // In minimising form.
  double price_scale = 1.0;
};

// Every row, then every column, with its value at `values` and its price at `duals`.
std::vector<Priced> PricedItems(const LinearProgram& lp, const DenseVector& values,
                                const DenseVector& duals) {
  std::vector<Priced> items;
  for (int row = 0; row < lp.num_rows(); ++row) {
    items.push_back({lp.ConstraintBounds(row), 0.0, 1.0, lp.DirectionSign() * duals[row]});
  }
  for (int col = 0; col < lp.num_cols(); ++col) {
    Priced column = {lp.VariableBounds(col), values[col], 1.0 + std::abs(values[col]),
                     lp.MinimizationCost(col)};
    for (const auto [row, a] : lp.Column(col)) {
      items[row].value += a * values[col];
      items[row].value_scale += std::abs(a * values[col]);
      column.price -= a * items[row].price;
      column.price_scale += std::abs(a * duals[row]);
    }
    items.push_back(column);
  }
  return items;
}

// A price may press only against a bound that the item has.
std::string PriceFault(const std::vector<Priced>& items, int i, double tolerance) {
  const Priced& item = items[i];
  if (std::isnan(item.price)) return base::FormatToString("item %d has no price", i);
  const double bound = item.price > 0.0 ? item.bounds.lower : item.bounds.upper;
  if (std::isfinite(bound) || std::abs(item.price) <= tolerance * item.price_scale) return "";
  return base::FormatToString("item %d has the price %g and no bound", i, item.price);
}

}  // namespace

Verdict EnumerateVertices(const LinearProgram& lp) {
  // The box holds every vertex that small integers can make, so only a ray can gain from a larger.
  constexpr double kBox = 1e5;
  const double least = LeastCostInBox(lp, kBox);
  if (least == kInfinity) return {Verdict::kInfeasible, 0.0};
  if (LeastCostInBox(lp, 2 * kBox) < least - 1.0) return {Verdict::kUnbounded, 0.0};
  return {Verdict::kOptimal, lp.DirectionSign() * least};
}

bool HasImprovingRay(const LinearProgram& lp) {
  // Every finite bound moves to 0, which leaves the cone of directions that stay feasible.
  const auto cone = [](Bounds bounds) {
    return Bounds{std::isfinite(bounds.lower) ? 0.0 : bounds.lower,
                  std::isfinite(bounds.upper) ? 0.0 : bounds.upper};
  };
  LinearProgram directions;
  directions.CopyFrom(lp);
  for (int col = 0; col < lp.num_cols(); ++col)
    directions.SetVariableBounds(col, cone(lp.VariableBounds(col)));
  for (int row = 0; row < lp.num_rows(); ++row)
    directions.SetConstraintBounds(row, cone(lp.ConstraintBounds(row)));
  return EnumerateVertices(directions).kind == Verdict::kUnbounded;
}

std::string OptimalityFault(const LinearProgram& lp, const DenseVector& values,
                            const DenseVector& duals, double tolerance) {
  if (Size(values) != lp.num_cols() || Size(duals) != lp.num_rows()) return "wrong size";
  const std::vector<Priced> items = PricedItems(lp, values, duals);
  double objective_scale = 1.0;
  for (int col = 0; col < lp.num_cols(); ++col) {
    objective_scale += std::abs(lp.Cost(col) * values[col]);
  }

  // The gap is the sum of each price times the distance to the bound that it presses against, and
  // each distance may be as large as the violations that the tolerance allows.
  double gap = 0.0;
  double gap_scale = objective_scale;
  for (int i = 0; i < Size(items); ++i) {
    const auto& [bounds, value, value_scale, price, price_scale] = items[i];
    const double bound = price > 0.0 ? bounds.lower : bounds.upper;
    if (!(bounds.Violation(value) <= tolerance * value_scale)) {
      return base::FormatToString("item %d is out of bounds by %g", i, bounds.Violation(value));
    }
    if (std::isfinite(bound)) {
      gap += std::abs(price * (value - bound));
      gap_scale += std::abs(price) * value_scale;
    } else if (const std::string fault = PriceFault(items, i, tolerance); !fault.empty()) {
      return fault;
    }
  }
  return gap <= tolerance * gap_scale ? "" : base::FormatToString("the duality gap is %g", gap);
}

std::string PricesFault(const LinearProgram& lp, const DenseVector& duals, double tolerance) {
  if (Size(duals) != lp.num_rows()) return "wrong size";
  const std::vector<Priced> items = PricedItems(lp, DenseVector(lp.num_cols(), 0.0), duals);
  for (int i = 0; i < Size(items); ++i) {
    if (const std::string fault = PriceFault(items, i, tolerance); !fault.empty()) return fault;
  }
  return "";
}

}  // namespace optimization::trelp
