#include "pictor/lp/driver/basis_gain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "pictor/lp/driver/basis_pricing.h"

namespace optimization::trelp {
namespace {

using basis_check::BasisPricing;
using basis_check::kMostMissesPriced;
using basis_check::Variable;

// The misses whose dual simplex is followed past its first step, and how many steps it takes.
constexpr int kMostMissesFollowed = 4;
// The most rows of a program on which a non-basic row's miss within the rounding of its terms is
// weighed by its nearly exact sum: a factorisation of the basis follows wherever one shows.
constexpr int kMostRowsOfNonBasicMissesSummedExactly = 8;
// The most rows of a program whose claimed optimum has its basis factorised to weigh its prices
// against the doubt that the basis's condition leaves them, where nothing else asks for it: a
// basis of a million rows would pay seconds for it.
constexpr int kMostRowsOfPricesWeighedAgainstTheirDoubt = 64;

// A basic column or row that misses a bound, by how much, and whether it must rise to meet it.
struct Miss {
  Variable variable;
  double miss;
  bool up;
  // What the answer's objective lies above the objective that the rise starts from.
  double head_start = 0.0;
};

// How far a column's value misses its bounds (less than 0 within them), whether it must rise to
// meet them, and whether the miss lies beyond `rounding` times the larger of the value and the
// bound: within that, it may be the rounding of the value alone.
struct ColumnMiss {
  double miss;
  bool up;
  bool beyond_rounding;
};
ColumnMiss MissOfColumn(const LinearProgram& lp, const SolutionRecord& solution, int col,
                        double rounding) {
  const Bounds bounds = lp.VariableBounds(col);
  const double value = solution.primal_values[col];
  const double bound = value < bounds.lower ? bounds.lower : bounds.upper;
  const double miss = bounds.Violation(value);
  return {miss, value<bounds.lower, miss> rounding * std::max(std::abs(value), std::abs(bound))};
}

// Whether the answer's point is its basis's vertex: each non-basic column at the value that its
// status names, and each non-basic row's activity, summed nearly exactly, on that bound. The
// misses of the one are then those of the other, as on programs of small integers.
bool PointIsItsBasisVertex(const CheckedSolution& checked) {
  const LinearProgram& lp = checked.program();
  const SolutionRecord& solution = checked.solution();
  for (int col = 0; col < lp.num_cols(); ++col) {
    const VariableStatus status = solution.variable_statuses[col];
    if (status == VariableStatus::BASIC) continue;
    if (solution.primal_values[col] != ValueOfStatus(lp.VariableBounds(col), status)) return false;
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    const ConstraintStatus status = solution.constraint_statuses[row];
    if (status == ConstraintStatus::BASIC) continue;
    ExactishSum beyond = checked.activity_sums()[row];
    // A free row rests at 0: its activity is what lies beyond.
    if (status != ConstraintStatus::FREE)
      beyond.Add(-ValueOfStatus(lp.ConstraintBounds(row), status));
    if (beyond.value() != 0.0) return false;
  }
  return true;
}

// At the vertex itself, a basic column's value is exact, and any miss of its is the vertex's, and
// a basic row misses by what its activity, summed nearly exactly, does: the rounding of the
// activity to a double may leave a share of the miss that a cheap range makes up, and hide the
// rest, which only a costly step meets. Makes `misses` those of the vertex.
void TakeMissesAtTheVertex(const CheckedSolution& checked, std::vector<Miss>& misses) {
  const LinearProgram& lp = checked.program();
  const SolutionRecord& solution = checked.solution();
  const double rounding = kUnitRoundoff * (lp.num_rows() + 1);
  for (Miss& miss : misses) {
    if (!miss.variable.is_row) continue;
    const Bounds bounds = lp.ConstraintBounds(miss.variable.index);
    ExactishSum beyond = checked.activity_sums()[miss.variable.index];
    beyond.Add(miss.up ? -bounds.lower : -bounds.upper);
    const double past = miss.up ? -beyond.value() : beyond.value();
    if (past > 0.0) miss.miss = past;
  }
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (solution.variable_statuses[col] != VariableStatus::BASIC) continue;
    const ColumnMiss column = MissOfColumn(lp, solution, col, rounding);
    // Beyond the rounding, the miss is counted already.
    if (column.miss > 0.0 && !column.beyond_rounding) {
      misses.push_back({{false, col}, column.miss, column.up});
    }
  }
}

// Whether some basic column or row lies within the tolerance of a bound: it may stand for a vertex
// that misses the bound by less than the value's rounding, which only the basis's own values,
// worked out more closely, tell.
bool BasicValueNearABound(const CheckedSolution& checked) {
  const LinearProgram& lp = checked.program();
  const SolutionRecord& solution = checked.solution();
  const double tolerance = checked.tolerance();
  const auto near = [&](double value, const Bounds& bounds) {
    for (const double bound : {bounds.lower, bounds.upper}) {
      if (std::isfinite(bound) &&
          std::abs(value - bound) <= tolerance * std::max(1.0, std::abs(bound))) {
        return true;
      }
    }
    return false;
  };
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (solution.variable_statuses[col] == VariableStatus::BASIC &&
        near(solution.primal_values[col], lp.VariableBounds(col))) {
      return true;
    }
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    if (solution.constraint_statuses[row] == ConstraintStatus::BASIC &&
        near(checked.activities()[row], lp.ConstraintBounds(row))) {
      return true;
    }
  }
  return false;
}

bool HasACost(const LinearProgram& lp) {
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (lp.Cost(col) != 0.0) return true;
  }
  return false;
}

// How far a claimed optimum's objective may lie from the optimum.
double AllowanceOfTheClaim(const CheckedSolution& checked) {
  return checked.tolerance() *
         std::max(1.0, std::abs(checked.PrimalObjective() + checked.program().objective_offset()));
}

// Whether the answer's prices put its point further from its basis's vertex, in objective, than
// half the allowance of the claim, on a program of a few rows: the rows and columns off the basis
// miss their bounds at the point, within the rounding of their terms, by amounts that its prices
// weigh (a row of price -1e10 missed by 5e-12, where 0.004 as a double leaves the vertex a gain of
// 0.05). On larger programs such misses add up over many rows, and the basis that they call for
// would be factorised at most optima.
bool VertexMayLieFarInObjective(const CheckedSolution& checked) {
  const LinearProgram& lp = checked.program();
  const SolutionRecord& solution = checked.solution();
  if (lp.num_rows() > kMostRowsOfNonBasicMissesSummedExactly) return false;
  ExactishSum moved;
  for (int col = 0; col < lp.num_cols(); ++col) {
    const VariableStatus status = solution.variable_statuses[col];
    if (status == VariableStatus::BASIC || status == VariableStatus::FREE) continue;
    const double off = solution.primal_values[col] - ValueOfStatus(lp.VariableBounds(col), status);
    if (off != 0.0) moved.AddProduct(checked.reduced_costs()[col], off);
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    const ConstraintStatus status = solution.constraint_statuses[row];
    if (status == ConstraintStatus::BASIC || status == ConstraintStatus::FREE) continue;
    ExactishSum beyond = checked.activity_sums()[row];
    beyond.Add(-ValueOfStatus(lp.ConstraintBounds(row), status));
    if (beyond.value() != 0.0) moved.AddProduct(solution.dual_values[row], beyond.value());
  }
  return !(std::abs(moved.value()) <= 0.5 * AllowanceOfTheClaim(checked));
}

// The vertex's own misses count beside the answer's: where it misses a bound by less than the
// rounding of the answer's values, only it shows the miss; where both miss the same bound, the
// larger counts, once, and a rise from the vertex's counts beyond how far the answer's objective
// lies above the vertex's. The answer's misses in `misses`, and those of the basis's values where
// `non_basic_row_missed` says that they are not the answer's, become the misses to price.
void AddVertexMisses(BasisPricing& pricing, bool non_basic_row_missed, int num_cols,
                     std::vector<Miss>& misses) {
  std::vector<BasisPricing::VertexValue> vertex = pricing.VertexMisses();
  const auto weigh = [&](Variable variable, double miss, bool up) {
    BasisPricing::VertexValue& at_vertex =
        vertex[variable.is_row ? num_cols + variable.index : variable.index];
    if (at_vertex.miss > 0.0 && at_vertex.up == up) {
      if (miss > at_vertex.miss) {
        at_vertex.miss = miss;
        at_vertex.from_answer = true;
      }
    } else {
      misses.push_back({variable, miss, up});
    }
  };
  std::vector<Miss> from_answer;
  from_answer.swap(misses);
  for (const Miss& miss : from_answer) weigh(miss.variable, miss.miss, miss.up);
  if (non_basic_row_missed) pricing.FindBasisValueMisses(weigh);
  const double head_start = pricing.answer_above_vertex();
  for (int slot = 0; slot < Size(vertex); ++slot) {
    if (vertex[slot].miss == 0.0) continue;
    const Variable variable =
        slot < num_cols ? Variable{false, slot} : Variable{true, slot - num_cols};
    misses.push_back({variable, vertex[slot].miss, vertex[slot].up,
                      vertex[slot].from_answer ? 0.0 : head_start});
  }
}

// Whether the answer's prices, as they stand, bound the optimum from below: none leaves the basis
// to decide whether a column or row could still gain, along a side without a bound, through a
// rounding that hides its rate, or at prices that are not the basis's own.
bool PricesLeaveNoGainToTheBasis(const CheckedSolution& checked, double allowance) {
  return !checked.MayGainAlongAnEndlessDirection() && !checked.PricedBelowTheNormalDoubles() &&
         !checked.FreeColumnPricedWithinRounding() && !checked.EndlessStepPricedWithinRounding() &&
         !checked.RangeGainWithinRounding(allowance) && !checked.BasicColumnOffItsOwnPrices() &&
         !checked.BasicColumnOffItsPricesBeyondTolerance() && !checked.BasicColumnPricedOff();
}

// Whether the check of a claim may rest on the vertex of `pricing`, proven to be a point of the
// program near the answer (as VertexProvenWithin() says), in place of pricing the misses: where
// the prices also bound the optimum from below, it lies within the allowance of the answer. Where
// they leave that to the basis, the basis must find no gain, nor one that a basic bound cuts
// short over an endless range (a reduced cost of 2e-13 at a degenerate vertex, past which the
// optimum lies 32 further on), nor one that it cannot decide.
bool VertexSettlesTheClaim(const CheckedSolution& checked, BasisPricing& pricing,
                           bool bound_by_inverse) {
  const double allowance = AllowanceOfTheClaim(checked);
  if (!pricing.VertexProvenWithin(0.5 * allowance, bound_by_inverse)) return false;
  if (PricesLeaveNoGainToTheBasis(checked, allowance)) return true;
  const BasisGain gain = FindBasisGain(checked, allowance);
  return !gain.beyond_allowance && !gain.behind_short_step && !gain.undecided &&
         !gain.past_the_doubles;
}

// The steps of the dual simplex from the basis's vertex, refined after each (see
// BasisPricing::RiseAlongDualSteps): where a miss that the doubles cannot hold decides which bound
// the next step must meet. On a basis that a step leaves nearly singular, only the doubles' own
// update may show what it carried past a bound, and the steps as doubles update them count too.
double RiseAlongRefinedSteps(const CheckedSolution& checked, const Miss& miss) {
  BasisPricing from_vertex(checked);
  if (!from_vertex.Factorize()) return 0.0;
  bool vertex_up = miss.up;
  const double vertex_miss = from_vertex.MoveToBasisValues(miss.variable, vertex_up, true);
  if (!(vertex_miss > 0.0)) return 0.0;
  return from_vertex.RiseAlongDualSteps(miss.variable, vertex_miss, vertex_up, 0.0, false, true);
}

// The basic columns and rows that miss their bounds beyond the rounding of their terms (a
// column's value or bound, a row's terms at the point), and whether some non-basic row misses its
// bound so: the basis then gives its basic variables other values than the answer's.
std::vector<Miss> MissesBeyondRounding(const CheckedSolution& checked, bool& non_basic_row_missed) {
  const LinearProgram& lp = checked.program();
  const SolutionRecord& solution = checked.solution();
  const double rounding = kUnitRoundoff * (lp.num_rows() + 1);
  DenseVector row_terms(lp.num_rows(), 0.0);
  for (int col = 0; col < lp.num_cols(); ++col) {
    const double value = solution.primal_values[col];
    if (value == 0.0) continue;
    for (const auto [row, a] : lp.Column(col)) row_terms[row] += std::abs(a * value);
  }
  std::vector<Miss> misses;
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (solution.variable_statuses[col] != VariableStatus::BASIC) continue;
    const ColumnMiss column = MissOfColumn(lp, solution, col, rounding);
    if (column.beyond_rounding) misses.push_back({{false, col}, column.miss, column.up});
  }
  // A non-basic row off its bound says that the basis gives its basic variables other values than
  // the answer's.
  non_basic_row_missed = false;
  for (int row = 0; row < lp.num_rows(); ++row) {
    const Bounds bounds = lp.ConstraintBounds(row);
    const double activity = checked.activities()[row];
    const bool basic = solution.constraint_statuses[row] == ConstraintStatus::BASIC;
    double miss = bounds.Violation(activity);
    bool below = activity < bounds.lower;
    if (!(miss > rounding * row_terms[row])) {
      // Within the rounding of its terms, a basic row's miss may still be one that the nearly
      // exact sum shows beyond its doubt: 3 x0 - x1 = 3 at x0 = 1 and x1 = 1e-15. So may a
      // non-basic row's, on a program of a few rows: a point that misses the bound that a row is
      // held at by 7e-5 beside terms of 8e11 may lie far from its basis's vertex, where rows are
      // multiples of each other but for a part in 1e9 (a vertex that puts a basic column 4e7 past
      // its bound of 1e5, where -2.4e18 was called optimal and the optimum is -6.1e15).
      if (!basic && lp.num_rows() > kMostRowsOfNonBasicMissesSummedExactly) continue;
      // The sum less the bound, nearly exactly too: a miss of 5e-38 beside a bound of -1e-7,
      // which no double of the activity holds, is known to the doubt of that difference, and
      // which bound it misses to the sign of that difference alone.
      bool missed = false;
      for (const bool lower : {true, false}) {
        const double bound = lower ? bounds.lower : bounds.upper;
        if (!std::isfinite(bound)) continue;
        ExactishSum beyond = checked.activity_sums()[row];
        beyond.Add(-bound);
        const double past = lower ? -beyond.value() : beyond.value();
        if (past > beyond.doubt() + beyond.rounding()) {
          miss = past;
          below = lower;
          missed = true;
        }
      }
      if (!missed) continue;
    }
    if (basic) {
      misses.push_back({{true, row}, miss, below});
    } else {
      non_basic_row_missed = true;
    }
  }
  return misses;
}

}  // namespace

double BasisRiseToMeetBounds(const CheckedSolution& checked, DoubtfulRates doubtful_rates,
                             double enough, bool* undecided, DenseVector* vertex_below_answer) {
  if (undecided != nullptr) *undecided = false;
  if (vertex_below_answer != nullptr) vertex_below_answer->clear();
  const LinearProgram& lp = checked.program();
  // Only the largest few misses are priced: each costs a solve and a pass over the matrix, and a
  // basis is factorised only where something is missed.
  bool non_basic_row_missed = false;
  std::vector<Miss> misses = MissesBeyondRounding(checked, non_basic_row_missed);
  // Where the point is not its basis's vertex, a basic value near a bound calls for the basis too.
  const bool at_vertex = PointIsItsBasisVertex(checked);
  if (at_vertex) TakeMissesAtTheVertex(checked, misses);
  const bool near_bound =
      !at_vertex && (BasicValueNearABound(checked) || VertexMayLieFarInObjective(checked));
  if (misses.empty() && !non_basic_row_missed && !near_bound) return 0.0;

  BasisPricing pricing(checked, doubtful_rates);
  // Misses beyond the rounding of the answer's values are priced by the basis alone: where it
  // cannot be factorised, the check of a claim knows nothing of what meeting them costs (rows
  // that presolve merged as multiples of each other but for a part in 1e15 of an entry leave a
  // basis whose rows are exact multiples, and a column at its bound that the exact rows hold at
  // 0: -60 was called optimal where the optimum is 60.09). A rise asked for at its least is 0, and
  // so is any where no column has a cost: every point then has the answer's objective.
  // A basis that doubles cannot factorise may still have an exact vertex, a point of the program
  // below the answer by more than its allowance, which refutes the claim.
  if (!pricing.Factorize()) {
    if (doubtful_rates != DoubtfulRates::kLeftOut || !HasACost(lp)) return 0.0;
    const bool missed = !misses.empty() || non_basic_row_missed;
    return missed || pricing.UnfactorizedVertexProvenBelow(AllowanceOfTheClaim(checked)) ? kInfinity
                                                                                         : 0.0;
  }
  // The basis gives its basic variables other values than the answer's only off the vertex.
  if (!at_vertex) {
    AddVertexMisses(pricing, non_basic_row_missed, lp.num_cols(), misses);
    // The check of a claim whose vertex misses a bound by less than any double can hold cannot
    // price that miss, nor the rate that meets it, which lies below the doubles too.
    if (doubtful_rates == DoubtfulRates::kLeftOut && pricing.vertex_missed_below_the_doubles()) {
      if (undecided != nullptr) *undecided = true;
      return kInfinity;
    }
    // A vertex proven to be a point of the program, below the answer by more than the allowance,
    // refutes the claim however little the answer misses: its values, rounded, lost that much.
    if (doubtful_rates == DoubtfulRates::kLeftOut && vertex_below_answer != nullptr &&
        pricing.VertexProvenBelow(AllowanceOfTheClaim(checked))) {
      *vertex_below_answer = pricing.VertexColumnValues();
      return kInfinity;
    }
    // A vertex proven to be a point of the program bounds the optimum from above by its
    // objective: where that lies within half the allowance above the answer's, meeting the
    // misses, which are then the rounding of the answer's values (rows of 0/1 entries at
    // 1 - 9e-16), costs no more than that, and no rise past the allowance can be found. A rise
    // asked for at its least is a bound from below, which such a point does not give. The
    // vertex that solves its rows exactly is proven here; one that needs the whole inverse to
    // bound its error, only where the misses priced seem to cost more than the allowance.
    if (doubtful_rates == DoubtfulRates::kLeftOut && !misses.empty() &&
        VertexSettlesTheClaim(checked, pricing, false)) {
      return 0.0;
    }
  }
  std::sort(misses.begin(), misses.end(),
            [](const Miss& a, const Miss& b) { return a.miss > b.miss; });
  if (Size(misses) > kMostMissesPriced) misses.resize(kMostMissesPriced);
  // The dual simplex that follows a miss starts from this basis as factorised afresh: once, and
  // copied for each start, whose steps change the copy.
  std::optional<BasisPricing> factorized;
  bool unfactorized = false;
  const auto start_of_steps = [&]() -> const BasisPricing* {
    if (!factorized.has_value() && !unfactorized) {
      factorized.emplace(checked);
      if (!factorized->Factorize()) {
        factorized.reset();
        unfactorized = true;
      }
    }
    return factorized.has_value() ? &*factorized : nullptr;
  };
  double rise = 0.0;
  // From the basis's own values the dual simplex goes on past the misses that its steps carry,
  // once: every miss that it meets then is met on that one way, whichever it started from.
  bool may_go_on = true;
  for (int i = 0; i < Size(misses) && !(rise > enough); ++i) {
    const Miss& miss = misses[i];
    // The dual simplex is followed past its first step, from a basis of its own, for the largest
    // few misses, where that step carries another basic variable, or the entering one, past its
    // bound; not where the least rise is asked for.
    const bool followed = i < kMostMissesFollowed && doubtful_rates == DoubtfulRates::kLeftOut;
    bool carries_past_bounds = false;
    rise = std::max(rise, pricing.RiseToMeetBound(miss.variable, miss.miss, miss.up,
                                                  followed ? &carries_past_bounds : nullptr) -
                              miss.head_start);
    // A step that carries nothing past a bound as the doubles have it may still carry a row past
    // its bound by less than the doubles of its activity hold: a step for nothing, 12 beside
    // -5.874e17, which only a change of basis costing 2.7e11 mends, or a step of 1 a unit, 8e-16
    // beside 1e9, which only a column of 1e16 a unit meets. Only the steps from the vertex,
    // refined after each, show it. Where the vertex is known to meet the missed variable's
    // bounds, no step starts from it.
    const bool refined_steps = !pricing.VertexMeetsBounds(miss.variable);
    if (!carries_past_bounds && followed && refined_steps) {
      rise = std::max(rise, RiseAlongRefinedSteps(checked, miss) - pricing.answer_above_vertex());
      continue;
    }
    if (!carries_past_bounds) continue;
    if (start_of_steps() == nullptr) continue;
    BasisPricing steps = *start_of_steps();
    // Off the vertex, the answer's values are not the basis's, and a step priced at the one and
    // moved from the other may carry a row past a bound that the vertex meets: from the answer's
    // values, only misses carried beyond the tolerance are followed, and the steps go again from
    // the values that the basis gives, where the rise counts from the vertex's objective, which
    // the answer's lies above by its head start.
    const double carried_tolerance = at_vertex ? 0.0 : checked.tolerance();
    rise = std::max(rise, steps.RiseAlongDualSteps(miss.variable, miss.miss, miss.up,
                                                   carried_tolerance, at_vertex && may_go_on) -
                              miss.head_start);
    if (refined_steps) {
      rise = std::max(rise, RiseAlongRefinedSteps(checked, miss) - pricing.answer_above_vertex());
    }
    if (at_vertex) {
      may_go_on = false;
      continue;
    }
    BasisPricing from_vertex = *start_of_steps();
    bool vertex_up = miss.up;
    const double vertex_miss = from_vertex.MoveToBasisValues(miss.variable, vertex_up);
    if (vertex_miss > 0.0) {
      rise = std::max(rise, from_vertex.RiseAlongDualSteps(miss.variable, vertex_miss, vertex_up,
                                                           0.0, may_go_on) -
                                pricing.answer_above_vertex());
      may_go_on = false;
    }
  }
  // The steps above leave the basis of `pricing`, and the vertex that it refined, as they were.
  if (!at_vertex && doubtful_rates == DoubtfulRates::kLeftOut &&
      rise > AllowanceOfTheClaim(checked) && VertexSettlesTheClaim(checked, pricing, true)) {
    return 0.0;
  }
  if (undecided != nullptr) *undecided = pricing.miss_undecided();
  return rise;
}

namespace {

// One look of FindBasisGain(), taking the steps that end at faint parts or passing those parts,
// and whether it took such a step or one back to a basis that it had been at, or left directions
// unpriced.
BasisGain LookForBasisGain(const CheckedSolution& checked, const BasisPricing& start,
                           double allowance, double ray_rate, bool pass_faint_parts,
                           bool* looked_short) {
  BasisGain found;
  BasisPricing pricing = start;
  if (pass_faint_parts) pricing.PassFaintParts();
  const LinearProgram& lp = checked.program();
  // Where rays within the tolerance count for nothing, neither do gains over a room that ends at a
  // rate within the rounding of the largest cost: the doubles of decimal costs hold such rates
  // where the decimals hold none (-9e-17 a unit over a step of 3e17). -1 counts every gain.
  double cost_rounding = -1.0;
  if (ray_rate > 0.0) {
    double largest_cost = 0.0;
    for (int col = 0; col < lp.num_cols(); ++col) {
      largest_cost = std::max(largest_cost, std::abs(lp.Cost(col)));
    }
    cost_rounding = 64.0 * kUnitRoundoff * largest_cost;
  }
  if (!(ray_rate > 0.0)) ray_rate = -1.0;
  // A variable of endless range that a basic variable's bound stops too soon may hide an endless
  // step, or a long gain, behind that bound: once it has entered, the prices of the new basis may
  // show one. The basis takes such steps, the largest price first, for a few pivots; each costs a
  // factorisation, and what hides behind a few bounds shows within as many.
  constexpr int kMostSteps = 16;
  // A variable whose step leads to a basis that cannot be factorised is not taken again; where
  // faint parts are passed, not again from the same basis.
  std::vector<bool> refused_columns(lp.num_cols(), false);
  std::vector<bool> refused_rows(lp.num_rows(), false);
  const auto refused = [&](Variable variable) -> std::vector<bool>::reference {
    return (variable.is_row ? refused_rows : refused_columns)[variable.index];
  };
  // The bases that the steps have been at, each by a key of its basic variables: the steps may go
  // round among degenerate bases, entering at each what the one before took out, until they run
  // out. The second look takes no step back to a basis that it has been at.
  const auto variable_key = [&](Variable variable) {
    uint64_t key =
        static_cast<uint64_t>(variable.is_row ? lp.num_cols() + variable.index : variable.index) +
        0x9e3779b97f4a7c15ULL;
    key = (key ^ (key >> 30)) * 0xbf58476d1ce4e5b9ULL;
    key = (key ^ (key >> 27)) * 0x94d049bb133111ebULL;
    return key ^ (key >> 31);
  };
  std::vector<uint64_t> visited;
  bool went_back = false;
  // Steps short of a range are followed in the first look only, and what the steps do once one
  // has been taken calls for no second look: passing a faint part over a range carries a basic
  // value as far past its bound as the tolerance allows, which over a long range gains what only
  // that tolerance makes (4.7 where the optimum lies 0.17 off).
  const bool follows_ranges =
      !pass_faint_parts && checked.solution().status == ProblemStatus::OPTIMAL;
  bool took_range_step = false;
  bool looked_short_before_ranges = false;
  for (int steps = 0; steps <= kMostSteps; ++steps) {
    uint64_t basis_key = 0;
    for (int position = 0; position < lp.num_rows(); ++position) {
      basis_key += variable_key(pricing.HeadAt(position));
    }
    visited.push_back(basis_key);
    const auto leads_back = [&](Variable variable, int stopping_position) {
      const uint64_t key =
          basis_key - variable_key(pricing.HeadAt(stopping_position)) + variable_key(variable);
      return std::find(visited.begin(), visited.end(), key) != visited.end();
    };
    // A gain beyond rounding enters before one that only the costs along its direction show.
    Variable entering = {false, -1};
    BasisPricing::Gain best;
    Variable entering_within_rounding = {false, -1};
    BasisPricing::Gain best_within_rounding;
    Variable entering_short_of_range = {false, -1};
    BasisPricing::Gain best_short_of_range;
    const auto weigh = [&](Variable variable) {
      if (pricing.IsBasic(variable)) return;
      const BasisPricing::Gain gain = pricing.GainOf(variable, allowance);
      if (gain.kind == BasisPricing::Gain::kBeyondAllowance &&
          std::abs(gain.price) <= (gain.ray ? ray_rate : cost_rounding)) {
        return;
      }
      if (gain.kind == BasisPricing::Gain::kBeyondAllowance) found.beyond_allowance = true;
      if (gain.kind == BasisPricing::Gain::kUndecided) found.undecided = true;
      if (gain.kind != BasisPricing::Gain::kBehindShortStep) return;
      // What the rest of a range gains counts against a claimed optimum's point; prices claimed
      // feasible claim no point, whose values off their bounds give such ranges no meaning.
      if (gain.short_of_its_range && !follows_ranges) return;
      if (steps == 0 && !gain.within_rounding && !gain.short_of_its_range) {
        found.behind_short_step = true;
      }
      if (gain.stopping_position < 0 || refused(variable)) return;
      if (pass_faint_parts && leads_back(variable, gain.stopping_position)) return;
      Variable& chosen = gain.short_of_its_range ? entering_short_of_range
                         : gain.within_rounding  ? entering_within_rounding
                                                 : entering;
      BasisPricing::Gain& chosen_gain = gain.short_of_its_range ? best_short_of_range
                                        : gain.within_rounding  ? best_within_rounding
                                                                : best;
      if (std::abs(gain.price) > std::abs(chosen_gain.price)) {
        chosen = variable;
        chosen_gain = gain;
      }
    };
    for (int col = 0; col < lp.num_cols() && !found.beyond_allowance; ++col) weigh({false, col});
    for (int row = 0; row < lp.num_rows() && !found.beyond_allowance; ++row) weigh({true, row});
    if (entering.index < 0) {
      entering = entering_within_rounding;
      best = best_within_rounding;
    }
    if (entering.index < 0) {
      entering = entering_short_of_range;
      best = best_short_of_range;
    }
    if (found.beyond_allowance || entering.index < 0 || steps == kMostSteps) break;
    if (best.short_of_its_range && !took_range_step) {
      took_range_step = true;
      looked_short_before_ranges = pricing.LookedShort() || went_back;
    }
    if (leads_back(entering, best.stopping_position)) went_back = true;
    bool restored = false;
    if (pricing.Pivot(entering, best, &restored)) {
      if (pricing.SteppedPastTheDoubles()) {
        found.past_the_doubles = true;
        break;
      }
      if (pass_faint_parts) {
        refused_columns.assign(lp.num_cols(), false);
        refused_rows.assign(lp.num_rows(), false);
      }
      continue;
    }
    // Doubles may call singular a basis that is not: solved exactly, it may hold a ray.
    if (pricing.ExactRayPastAStep(entering, best.stopping_position)) {
      found.beyond_allowance = !(std::abs(best.price) <= ray_rate);
      break;
    }
    // A ray as solved that only its corrected direction stops, at a basic variable past which
    // the basis is singular in doubles and exactly holds no ray, may still gain past that stop
    // (0.25 where the point needs values of 2e599): what it gains is not known.
    if (best.past_a_solved_ray) {
      found.undecided = true;
      found.past_a_singular_stop = true;
      break;
    }
    // A gain at a rate that no double holds (its size bounded by the smallest one), toward a
    // basis that doubles cannot factorise, may go on past the doubles: what it gains is not known
    // (a free column's rate below 5e-324 over a step of 1e307, where the optimum of -1e110 needs
    // values near 2.4e561).
    if (best.price != 0.0 && std::abs(best.price) <= std::numeric_limits<double>::denorm_min()) {
      found.undecided = true;
      break;
    }
    if (!restored) break;
    // The step ends at a basic variable whose part of the direction the solve cannot tell from
    // 0, and the basis beyond is singular: the exact signs of the direction decide whether that
    // part is there at all, as where two rows that are equal on the basic columns hold a basic
    // one at its bound.
    const BasisPricing::Gain past = pricing.GainPastADoubtfulStop(entering, allowance);
    if (past.kind == BasisPricing::Gain::kBeyondAllowance &&
        !(std::abs(past.price) <= (past.ray ? ray_rate : cost_rounding))) {
      found.beyond_allowance = true;
      break;
    }
    refused(entering) = true;
  }
  *looked_short = took_range_step ? looked_short_before_ranges : pricing.LookedShort() || went_back;
  return found;
}

}  // namespace

// Where the steps took a faint one, or one back to a basis that they had been at, or left
// directions unpriced, and found nothing, they are taken again, past faint parts and with
// directions priced afresh at each basis, never back. A gain may lie behind a faint step that
// only the basis beyond it shows, or one that only steps past it reach, where the basis beyond it
// is too near singular for its prices to show anything; steps that go round among degenerate
// bases see no others; and a basis that a step reaches once the allowance of directions is spent
// can show only the gains that its prices leave beyond their rounding.
BasisGain FindBasisGain(const CheckedSolution& checked, double allowance, double ray_rate) {
  // Both looks start from the answer's basis, factorised and priced once.
  BasisPricing start(checked);
  if (!start.Factorize()) return {};
  start.KeepDirectionPrices();
  bool looked_short = false;
  BasisGain found = LookForBasisGain(checked, start, allowance, ray_rate,
                                     /*pass_faint_parts=*/false, &looked_short);
  if (!found.beyond_allowance && !found.undecided && !found.past_the_doubles && looked_short) {
    const bool behind_short_step = found.behind_short_step;
    found = LookForBasisGain(checked, start, allowance, ray_rate, /*pass_faint_parts=*/true,
                             &looked_short);
    found.behind_short_step |= behind_short_step;
  }
  if (!found.beyond_allowance && !found.undecided && !found.past_the_doubles && ray_rate <= 0.0 &&
      start.ExactRayOfTheCone()) {
    found.beyond_allowance = true;
  }
  return found;
}

bool PricesInDoubtOverALongRoom(const CheckedSolution& checked, double allowance) {
  // Prices that are the basis's own to the last bit leave no price in doubt, and most programs of
  // small integers and rounded decimals have such: they pay no factorisation here.
  if (checked.program().num_rows() > kMostRowsOfPricesWeighedAgainstTheirDoubt ||
      checked.PricesAreTheBasisOwnExactly()) {
    return false;
  }
  BasisPricing pricing(checked);
  return pricing.Factorize() && pricing.PriceInDoubtOverALongRoom(allowance);
}

double GapAtRefinedBasisPrices(const CheckedSolution& checked) {
  BasisPricing pricing(checked);
  if (!pricing.Factorize()) return kInfinity;
  return pricing.GapAtRefinedPrices();
}

bool BasisMayStillGain(const CheckedSolution& checked, double allowance) {
  return FindBasisGain(checked, allowance).beyond_allowance;
}

}  // namespace optimization::trelp
