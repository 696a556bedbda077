#include "tests/support/lp/claims.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

namespace optimization::trelp {
namespace {

bool Meets(Bounds bounds, double value, double tolerance) {
  const double bound = value < bounds.lower ? bounds.lower : bounds.upper;
  return bounds.Violation(value) <= tolerance * std::max(1.0, std::abs(bound));
}

// Whether every value within `doubt` of `value` meets the bounds.
bool Meets(Bounds bounds, double value, double doubt, double tolerance) {
  return Meets(bounds, value - doubt, tolerance) && Meets(bounds, value + doubt, tolerance);
}

// A sum of products, kept exact: each product as its rounding and its exact error (a fused
// multiply-add), and the sum as partial sums that do not overlap (each addition as its rounding
// and its exact error). Only a product near the subnormal doubles loses anything, a subnormal step
// or two; a row whose products overflow is summed as doubles round it.
class ExactActivity {
 public:
  void AddProduct(double a, double x) {
    const double product = a * x;
    rounded_ += product;
    if (!std::isfinite(product)) {
      overflow_ = true;
      return;
    }
    if (product == 0.0 && (a == 0.0 || x == 0.0)) return;
    Add(product);
    Add(std::fma(a, x, -product));
    if (std::abs(product) < kUnderflowRisk) lost_ += 4 * std::numeric_limits<double>::denorm_min();
  }

  double value() const {
    if (overflow_) return rounded_;
    double sum = 0.0;
    for (const double partial : partials_) sum += partial;
    return sum;
  }

  // How far the exact sum may lie from value(): what products near the subnormals lost, and the
  // rounding of value() itself, which is the sum of the partial sums less it, kept exact likewise
  // and summed once more (twice that, for the rounding of that last sum).
  double doubt() const {
    if (overflow_) return 0.0;
    ExactActivity rest = *this;
    rest.Add(-value());
    double rounding = 0.0;
    for (const double partial : rest.partials_) rounding += partial;
    return lost_ + 2.0 * std::abs(rounding);
  }

 private:
  // 2^-960: below it, a product's error may fall among the subnormal doubles.
  static constexpr double kUnderflowRisk = 1.0261e-289;

  void Add(double term) {
    size_t kept = 0;
    for (double partial : partials_) {
      if (std::abs(term) < std::abs(partial)) std::swap(term, partial);
      const double sum = term + partial;
      const double error = partial - (sum - term);
      if (error != 0.0) partials_[kept++] = error;
      term = sum;
    }
    partials_.resize(kept);
    partials_.push_back(term);
  }

  std::vector<double> partials_;  // In increasing magnitude.
  double rounded_ = 0.0;
  double lost_ = 0.0;
  bool overflow_ = false;
};

// Twice the check's own tolerance: an answer that the check let through at its allowance, to the
// last bit, is no fault of the solver's.
double ObjectiveTolerance(const Claim& claim) {
  return 2.0 * std::max(kOptimumTolerance, claim.tolerance);
}

// The objective at the point, its constant included, summed exactly, with how far the exact sum may
// lie from it.
std::pair<double, double> ObjectiveAt(const LinearProgram& lp, const DenseVector& values) {
  ExactActivity sum;
  for (int col = 0; col < lp.num_cols(); ++col) sum.AddProduct(lp.Cost(col), values[col]);
  sum.AddProduct(lp.objective_offset(), 1.0);
  const double scale = std::abs(lp.objective_scaling_factor());
  return {lp.objective_scaling_factor() * sum.value(), scale * sum.doubt()};
}

// An optimal point meets every row and bound, and has the claimed objective, within twice the
// claim's tolerance: the check reads each row's activity as doubles round it, and lets through a
// rounding that is within the tolerance too.
std::string OptimalPointFault(const LinearProgram& lp, const Claim& claim) {
  const DenseVector& values = *claim.values;
  if (!MeetsRowsAndBounds(lp, values, ObjectiveTolerance(claim))) {
    return "OPTIMAL at a point that misses a row or bound";
  }
  const auto [objective, doubt] = ObjectiveAt(lp, values);
  // Products past the largest double of either sign: doubles cannot tell the sum.
  if (std::isnan(objective)) return "";
  if (std::isinf(claim.objective) || std::isinf(objective)) {
    if (objective == claim.objective) return "";
  } else if (std::abs(objective - claim.objective) <=
             ObjectiveTolerance(claim) * std::max(1.0, std::abs(claim.objective)) + doubt) {
    return "";
  }
  char text[160];
  std::snprintf(text, sizeof(text), "OPTIMAL at %.17g at a point whose objective is %.17g",
                claim.objective, objective);
  return text;
}

std::string OptimumFault(const Claim& claim, const Truth& truth) {
  if (std::isnan(claim.objective)) return "OPTIMAL at NaN";
  if (std::isinf(truth.optimum)) {
    // The true optimum is past the doubles; only an infinite value of its sign is right.
    if (claim.objective == truth.optimum) return "";
    return "OPTIMAL at " + std::to_string(claim.objective) + " where the optimum overflows";
  }
  const double error = std::abs(claim.objective - truth.optimum);
  const double tolerance = ObjectiveTolerance(claim);
  // An uncertainty past the doubles would excuse anything.
  const double uncertainty = std::isfinite(truth.uncertainty) ? truth.uncertainty : 0.0;
  if (error <= tolerance * std::max(1.0, std::abs(truth.optimum)) + uncertainty) return "";
  char text[160];
  std::snprintf(text, sizeof(text), "OPTIMAL at %.17g where the optimum is %.17g", claim.objective,
                truth.optimum);
  return text;
}

}  // namespace

bool MeetsRowsAndBounds(const LinearProgram& lp, const DenseVector& values, double tolerance) {
  if (Size(values) != lp.num_cols()) return false;
  // The activities of the point as written, not as doubles round them: terms that cancel must not
  // hide a row that the point misses.
  std::vector<ExactActivity> activities(lp.num_rows());
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (!Meets(lp.VariableBounds(col), values[col], tolerance)) return false;
    for (const auto [row, a] : lp.Column(col)) activities[row].AddProduct(a, values[col]);
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    const ExactActivity& activity = activities[row];
    if (!Meets(lp.ConstraintBounds(row), activity.value(), activity.doubt(), tolerance)) {
      return false;
    }
  }
  return true;
}

std::string WrongClaim(const LinearProgram& lp, const Claim& claim, const Truth& truth) {
  const std::string status = ProblemStatusName(claim.status);
  switch (claim.status) {
    case ProblemStatus::ABNORMAL:
    case ProblemStatus::IMPRECISE:
      return "";
    case ProblemStatus::OPTIMAL:
      if (truth.kind == Truth::kOptimal) {
        const std::string fault = OptimumFault(claim, truth);
        if (!fault.empty() || claim.values == nullptr) return fault;
        return OptimalPointFault(lp, claim);
      }
      if (truth.kind == Truth::kInfeasible && claim.values != nullptr &&
          MeetsRowsAndBounds(lp, *claim.values, std::max(kOptimumTolerance, claim.tolerance))) {
        return "";
      }
      return "OPTIMAL on a program that has no optimum";
    case ProblemStatus::PRIMAL_INFEASIBLE:
    case ProblemStatus::DUAL_UNBOUNDED:
      return truth.kind == Truth::kInfeasible ? "" : status + " on a feasible program";
    case ProblemStatus::PRIMAL_UNBOUNDED: {
      if (truth.kind == Truth::kUnbounded) return "";
      const double tolerance = std::max(kOptimumTolerance, claim.tolerance);
      const bool point_within_tolerance =
          claim.values != nullptr && MeetsRowsAndBounds(lp, *claim.values, tolerance);
      if (truth.kind == Truth::kInfeasible && point_within_tolerance) return "";
      // A ray that only rounding stops is one within the tolerance, from a point within it.
      if ((truth.kind == Truth::kOptimal ? claim.values == nullptr || point_within_tolerance
                                         : point_within_tolerance) &&
          truth.gains_along_a_ray_within && truth.gains_along_a_ray_within(tolerance)) {
        return "";
      }
      return status + " on a program that is not unbounded";
    }
    // No prices meet the costs: only a program with an optimum, or an infeasible one whose prices
    // are known to be feasible, belies it.
    case ProblemStatus::DUAL_INFEASIBLE:
      if (truth.kind == Truth::kInfeasible && truth.prices_feasible) {
        return status + " on a program whose prices can meet the costs";
      }
      [[fallthrough]];
    case ProblemStatus::INFEASIBLE_OR_UNBOUNDED:
      // An optimum that only rounding keeps from an endless ray is none within the tolerance.
      if (truth.kind == Truth::kOptimal && truth.gains_along_a_ray_within &&
          truth.gains_along_a_ray_within(std::max(kOptimumTolerance, claim.tolerance))) {
        return "";
      }
      return truth.kind != Truth::kOptimal ? "" : status + " on a program with an optimum";
    case ProblemStatus::PRIMAL_FEASIBLE:
      if (truth.kind != Truth::kInfeasible) return "";
      if (claim.values != nullptr &&
          MeetsRowsAndBounds(lp, *claim.values, std::max(kOptimumTolerance, claim.tolerance))) {
        return "";
      }
      return status + " on an infeasible program";
    // Feasible prices bound the objective: no more than that the program is not unbounded.
    case ProblemStatus::DUAL_FEASIBLE:
      return truth.kind != Truth::kUnbounded ? "" : status + " on an unbounded program";
    default:
      return "the solve ended " + status;
  }
}

std::string PlainlyWrongClaim(const LinearProgram& lp, const Claim& claim, const Truth& truth) {
  const std::string fault = WrongClaim(lp, claim, truth);
  if (fault.empty() || claim.status != ProblemStatus::OPTIMAL || truth.kind != Truth::kOptimal ||
      claim.values == nullptr || !OptimalPointFault(lp, claim).empty() ||
      std::isnan(claim.objective)) {
    return fault;
  }
  // Below the optimum, in the program's sense, at a point within the tolerance.
  const double sign = lp.maximize() ? -1.0 : 1.0;
  return sign * claim.objective < sign * truth.optimum ? "" : fault;
}

}  // namespace optimization::trelp
