#include "pictor/lp/simplex/entering_variable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/entering_variable"

namespace optimization::trelp {
namespace {

constexpr double kLargestRatio = std::numeric_limits<double>::max();

double SignOf(double cost_variation) { return cost_variation > 0.0 ? 1.0 : -1.0; }

}  // namespace

EnteringVariable::EnteringVariable(const SimplexProblem& problem,
                                   const VariableStatusSets& statuses, base::MTRandom& random,
                                   ReducedCosts& reduced_costs, PrimalEdgeNorms& norms)
    : problem_(problem),
      statuses_(statuses),
      reduced_costs_(reduced_costs),
      norms_(norms),
      choice_(random) {}

void EnteringVariable::UsePricingMethod(TrelpParameters::PricingMethod rule) {
  pricing_rule_ = rule;
}

Status EnteringVariable::PrimalChoose(int* entering_col) {
  if (entering_col == nullptr) return TRELP_NULL_ARGUMENT_ERROR("entering_col");
  switch (pricing_rule_) {
    case TrelpParameters::DANTZIG:
      *entering_col = DantzigChoose();
      return Status();
    case TrelpParameters::DEVEX:
      *entering_col = DevexChoose();
      return Status();
    case TrelpParameters::STEEPEST_EDGE:
      *entering_col = SteepestEdgeChoose();
      return Status();
  }
  // A rule from outside the enumeration is kept as it came, and said at every choice it spoils.
  LOG(ERROR) << "Unknown pricing rule: " << static_cast<int>(pricing_rule_)
             << ". Using steepest edge.";
  *entering_col = SteepestEdgeChoose();
  return Status();
}

int EnteringVariable::SteepestEdgeChoose() {
  const DenseVector& costs = reduced_costs_.Values();
  const DenseVector& squared_norms = norms_.SquaredNorms();
  choice_.Start();
  for (const int col : reduced_costs_.dual_infeasible_columns()) {
    choice_.Offer(col, costs[col] * costs[col], squared_norms[col]);
  }
  return choice_.Choose();
}

int EnteringVariable::DevexChoose() {
  const DenseVector& costs = reduced_costs_.Values();
  const DenseVector& weights = norms_.ReferenceWeights();
  choice_.Start();
  for (const int col : reduced_costs_.dual_infeasible_columns()) {
    choice_.Offer(col, std::abs(costs[col]), weights[col]);
  }
  return choice_.Choose();
}

int EnteringVariable::DantzigChoose() {
  if (!parameters_.dantzig_candidate_subset()) return LargestReducedCost(nullptr);
  if (untried_columns_.size() != problem_.num_cols) RebuildUntriedColumns();
  int col = LargestReducedCost(&untried_columns_);
  if (col == kNone) {
    RebuildUntriedColumns();
    col = LargestReducedCost(&untried_columns_);
  }
  if (col != kNone) untried_columns_.Clear(col);
  return col;
}

int EnteringVariable::LargestReducedCost(const BitSet* subset) {
  const DenseVector& costs = reduced_costs_.Values();
  const DenseVector* norms =
      parameters_.dantzig_divide_by_norm() ? &norms_.ColumnL2Norms() : nullptr;
  int best = kNone;
  double best_score = 0.0;
  for (const int col : reduced_costs_.dual_infeasible_columns()) {
    if (subset != nullptr && !(*subset)[col]) continue;
    const double weight = norms != nullptr ? (*norms)[col] : 1.0;
    if (std::abs(costs[col]) > best_score * weight) {
      best = col;
      best_score = std::abs(costs[col]) / weight;
    }
  }
  return best;
}

// The columns that were just searched in vain make way for all other non-basic ones.
void EnteringVariable::RebuildUntriedColumns() {
  if (untried_columns_.size() != problem_.num_cols) untried_columns_.Reset(problem_.num_cols);
  for (int col = 0; col < problem_.num_cols; ++col) {
    untried_columns_.Assign(col, !untried_columns_[col] && statuses_.nonbasic_columns()[col]);
  }
}

Status EnteringVariable::DualChoose(const UpdateRow& update_row, double cost_variation,
                                    IndexList& bound_flips, int* entering_col, double* pivot,
                                    double* step) {
  TRELP_RETURN_IF_ERROR(CheckOutputs(entering_col, pivot, step));
  const double sign = SignOf(cost_variation);
  CollectDualBreakpoints(update_row, sign);

  bound_flips.clear();
  choice_.Start();
  Breakpoint best = {kNone, 0.0, -1.0};
  double slope = std::abs(cost_variation);
  double longest_step = kLargestRatio;
  while (!breakpoints_.empty()) {
    const Breakpoint next = breakpoints_.Pop();
    if (next.ratio > longest_step) break;

    const Bounds bounds = problem_.BoundsOf(next.index);
    const bool is_boxed = statuses_.IsBoxed(next.index);
    if (is_boxed) slope -= (bounds.upper - bounds.lower) * next.magnitude;
    if (is_boxed && slope > parameters_.ratio_test_skip_threshold()) {
      bound_flips.push_back(next.index);
    } else {
      const double relaxed_ratio = next.ratio + HarrisTolerance() / next.magnitude;
      longest_step = std::max(0.0, std::min(longest_step, relaxed_ratio));
    }

    if (next.magnitude == best.magnitude && next.ratio == best.ratio) {
      choice_.AddTie(next.index);
    } else if (next.magnitude >= best.magnitude) {
      choice_.SetBest(next.index);
      best = next;
    }
  }

  const int entering = choice_.Choose();
  *entering_col = entering;
  *step = best.ratio;
  *pivot = entering != kNone ? update_row.coefficients()[entering] : 0.0;
  if (entering != kNone && best.ratio <= 0.0) {
    const bool rises = sign * update_row.coefficients()[entering] < 0.0;
    reduced_costs_.ShiftColumnCost(entering, rises);
  }
  return Status();
}

// Along the dual step, a column's reduced cost changes at the rate sign * coefficient.
void EnteringVariable::CollectDualBreakpoints(const UpdateRow& update_row, double sign) {
  const DenseVector& costs = reduced_costs_.Values();
  const double threshold = parameters_.ratio_test_skip_threshold();
  const double harris_tolerance = HarrisTolerance();
  double longest_step = kLargestRatio;
  breakpoints_.Clear();
  for (const int col : update_row.non_zero_columns()) {
    const double rate = sign * update_row.coefficients()[col];
    const double magnitude = std::abs(rate);
    const BitSet& blocking = rate > 0.0 ? statuses_.can_fall() : statuses_.can_rise();
    if (magnitude <= threshold || !blocking[col]) continue;

    const double room = rate > 0.0 ? -costs[col] : costs[col];
    if (!statuses_.IsBoxed(col)) {
      if (room > longest_step * magnitude) continue;
      longest_step = std::max(0.0, std::min(longest_step, (room + harris_tolerance) / magnitude));
    }
    breakpoints_.Add({col, room / magnitude, magnitude});
  }
  breakpoints_.Order();
}

Status EnteringVariable::DualPhaseOneChoose(const UpdateRow& update_row, double cost_variation,
                                            int* entering_col, double* pivot, double* step) {
  TRELP_RETURN_IF_ERROR(CheckOutputs(entering_col, pivot, step));
  CollectDualPhaseOneBreakpoints(update_row, SignOf(cost_variation));

  const DenseVector& costs = reduced_costs_.Values();
  Breakpoint best = {kNone, -1.0, 0.0};
  double slope = std::abs(cost_variation);
  while (slope > 0.0 && !breakpoints_.empty()) {
    const Breakpoint next = breakpoints_.Pop();
    if (next.ratio > best.ratio && next.magnitude >= best.magnitude) best = next;
    slope -= next.magnitude;
    // A free column stops being infeasible on one side and starts on the other.
    if (statuses_.can_rise()[next.index] && statuses_.can_fall()[next.index] &&
        std::abs(costs[next.index]) > parameters_.ratio_test_skip_threshold()) {
      slope -= next.magnitude;
    }
  }
  *entering_col = best.index;
  *step = best.ratio;
  *pivot = best.index != kNone ? update_row.coefficients()[best.index] : 0.0;
  return Status();
}

// A null step is refused like the other outputs, rather than written through.
Status EnteringVariable::CheckOutputs(const int* entering_col, const double* pivot,
                                      const double* step) {
  if (entering_col == nullptr) return TRELP_NULL_ARGUMENT_ERROR("entering_col");
  if (pivot == nullptr) return TRELP_NULL_ARGUMENT_ERROR("pivot");
  if (step == nullptr) return TRELP_NULL_ARGUMENT_ERROR("step");
  return Status();
}

// A column makes a breakpoint when its reduced cost crosses zero, or leaves it for the wrong side.
void EnteringVariable::CollectDualPhaseOneBreakpoints(const UpdateRow& update_row, double sign) {
  const DenseVector& costs = reduced_costs_.Values();
  breakpoints_.Clear();
  for (const int col : update_row.non_zero_columns()) {
    const double rate = sign * update_row.coefficients()[col];
    if (std::abs(rate) < parameters_.ratio_test_skip_threshold()) continue;
    const bool is_zero = std::abs(costs[col]) <= reduced_costs_.DualTolerance();
    const BitSet& blocking = rate > 0.0 ? statuses_.can_fall() : statuses_.can_rise();
    if (is_zero ? blocking[col] : rate * costs[col] <= 0.0) {
      breakpoints_.Add({col, std::abs(costs[col] / rate), std::abs(rate)});
    }
  }
  breakpoints_.Order();
}

}  // namespace optimization::trelp
