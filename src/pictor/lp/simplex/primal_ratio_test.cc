#include "pictor/lp/simplex/primal_ratio_test.h"

#include <algorithm>
#include <cmath>

namespace optimization::trelp {
namespace {

double MoveSign(double reduced_cost) { return reduced_cost > 0.0 ? -1.0 : 1.0; }

// Between equal pivots: the shorter step forwards, and failing that the shorter step backwards.
bool IsBetterRatio(double ratio, double best) {
  return best >= 0.0 ? ratio >= 0.0 && ratio < best : ratio > best;
}

constexpr PrimalStep kRefactorize = {/*refactorize=*/true};

}  // namespace

PrimalStep PrimalRatioTests::PrimalRatioTest(int entering_col, double reduced_cost) {
  const TrelpParameters& parameters = state_.parameters;
  const double sign = MoveSign(reduced_cost);
  const double room = RoomOf(entering_col, sign);
  set_aside_rows_.clear();
  bool every_rate = false;
  while (true) {
    const double skip_threshold =
        every_rate ? RoundingLevel() : parameters.ratio_test_skip_threshold();
    const double longest_step = CollectCandidates(sign, room, skip_threshold);
    if (!(longest_step < room)) {
      // An endless step proves the objective unbounded only if no row at all stops it: the
      // skipped rates may belong to small entries of the program itself, not to rounding. Such a
      // row is then the only way on, however small its pivot.
      if (std::isfinite(room) || every_rate) {
        PrimalStep step = {false, kNone, room};
        const Bounds bounds = state_.problem.BoundsOf(entering_col);
        step.past_doubles =
            !std::isfinite(room) &&
            (overflowed_ || std::isfinite(sign > 0.0 ? bounds.upper : bounds.lower));
        return step;
      }
      every_rate = true;
      set_aside_rows_.clear();
      continue;
    }

    const Breakpoint best = LargestPivotWithin(longest_step);
    if (every_rate) {
      if (!state_.factorization.IsFresh()) return kRefactorize;
    } else if (IsDoubtfulPivot(best.magnitude)) {
      if (!state_.factorization.IsFresh()) return kRefactorize;
      if (best.magnitude < parameters.pivot_reject_threshold()) {
        set_aside_rows_.push_back(best.index);
        continue;
      }
    }
    const double shortest_step =
        parameters.min_step_ratio() * parameters.primal_tolerance() / best.magnitude;
    return {false, best.index, best.ratio > 0.0 ? best.ratio : shortest_step, best.target};
  }
}

double PrimalRatioTests::RoomOf(int entering_col, double sign) const {
  const Bounds bounds = state_.problem.BoundsOf(entering_col);
  const double value = state_.values[entering_col];
  return sign > 0.0 ? bounds.upper - value : value - bounds.lower;
}

// Returns the longest step that the relaxed bounds allow, and keeps the rows that may come within
// it.
double PrimalRatioTests::CollectCandidates(double sign, double room, double skip_threshold) {
  const TrelpParameters& parameters = state_.parameters;
  const double relaxation = parameters.primal_tolerance() * parameters.harris_relaxation_ratio();
  const double least_change = parameters.primal_tolerance() * parameters.min_step_ratio();

  candidates_.clear();
  overflowed_ = false;
  double longest_step = room;
  for (const int row : state_.direction.non_zeros) {
    const double fall_rate = sign * state_.direction[row];
    const double magnitude = std::abs(fall_rate);
    if (magnitude < skip_threshold) continue;
    const int col = state_.basis[row];
    const double bound =
        fall_rate > 0.0 ? state_.problem.lower_bound[col] : state_.problem.upper_bound[col];
    const double ratio = (state_.values[col] - bound) / fall_rate;
    overflowed_ |= std::isfinite(bound) && !std::isfinite(ratio);
    if (ratio > longest_step || std::count(set_aside_rows_.begin(), set_aside_rows_.end(), row)) {
      continue;
    }
    candidates_.push_back({row, ratio, magnitude, bound});
    const double relaxed_ratio = std::max(ratio + relaxation / magnitude, least_change / magnitude);
    longest_step = std::min(longest_step, relaxed_ratio);
  }
  return longest_step;
}

Breakpoint PrimalRatioTests::LargestPivotWithin(double longest_step) {
  Breakpoint best = {kNone, kInfinity, 0.0};
  choice_.Start();
  for (int i = 0; i < Size(candidates_); ++i) {
    const Breakpoint& candidate = candidates_[i];
    if (!(candidate.ratio <= longest_step) || candidate.magnitude < best.magnitude) continue;
    if (candidate.magnitude > best.magnitude || IsBetterRatio(candidate.ratio, best.ratio)) {
      choice_.SetBest(i);
      best = candidate;
    } else if (candidate.ratio == best.ratio) {
      choice_.AddTie(i);
    }
  }
  return candidates_[choice_.Choose()];
}

PrimalStep PrimalRatioTests::PrimalPhaseOneRatioTest(int entering_col, double reduced_cost,
                                                     bool after_long_degenerate_run) {
  const double sign = MoveSign(reduced_cost);
  const double room = RoomOf(entering_col, sign);
  CollectPhaseOneBreakpoints(sign, room, state_.parameters.ratio_test_skip_threshold(),
                             after_long_degenerate_run);
  // As in the other test, an endless step must not come of leaving out small rates.
  if (breakpoints_.empty() && !std::isfinite(room)) {
    CollectPhaseOneBreakpoints(sign, room, RoundingLevel(), after_long_degenerate_run);
  }

  Breakpoint best = {kNone, room, 0.0};
  double slope = std::abs(reduced_cost);
  while (slope > 0.0 && !breakpoints_.empty()) {
    const Breakpoint next = breakpoints_.Pop();
    if (next.magnitude > best.magnitude) best = next;
    slope -= next.magnitude;
  }
  if (best.index != kNone && IsDoubtfulPivot(best.magnitude) && !state_.factorization.IsFresh()) {
    return kRefactorize;
  }
  return {false, best.index, best.ratio, best.target};
}

// A row makes a breakpoint where its basic column enters its tolerated range, and where it leaves.
// Only rates below the skip threshold are left out, as in the other ratio tests: a row whose rate
// is merely below the feasibility tolerance still moves by a long step, and left out it would be
// pushed far past its bounds, while the reduced cost that chose the column may owe all its gain to
// that row. The step would then raise the sum of violations, and the next turn undo it, for ever.
// Beside a bound near 1e10 the tolerance is lost in the rounding of the sum of the two, so that a
// column on that bound, moving away from it, seems to leave its tolerated range at once: the step
// is then 0 and the column leaves the basis, which a degenerate step may undo, for ever. Such
// breakpoints are left out only once a run of degenerate steps shows it, so that a solve that ends
// goes as it always has.
void PrimalRatioTests::CollectPhaseOneBreakpoints(double sign, double room, double skip_threshold,
                                                  bool drop_rounded_breakpoints) {
  const double tolerance = state_.parameters.primal_tolerance();
  breakpoints_.Clear();
  for (const int row : state_.direction.non_zeros) {
    const double rise_rate = -sign * state_.direction[row];
    if (std::abs(rise_rate) < skip_threshold) continue;
    const int col = state_.basis[row];
    const auto add_breakpoint = [&](double bound, double margin) {
      const double gap = (bound - state_.values[col]) + margin;
      if (drop_rounded_breakpoints && gap != 0.0 && (gap > 0.0) != (rise_rate > 0.0)) return;
      const double ratio = (bound + margin - state_.values[col]) / rise_rate;
      if (ratio >= 0.0 && ratio < room) breakpoints_.Add({row, ratio, std::abs(rise_rate), bound});
    };
    add_breakpoint(state_.problem.lower_bound[col], -tolerance);
    add_breakpoint(state_.problem.upper_bound[col], tolerance);
  }
  breakpoints_.Order();
}

// Below this share of the direction's largest rate, a rate may be the rounding error of a zero;
// never more than what the tests skip anyway, whatever the largest rate.
double PrimalRatioTests::RoundingLevel() const {
  constexpr double kRoundingShare = 1e-13;
  return std::min(kRoundingShare * state_.direction_max_abs,
                  state_.parameters.ratio_test_skip_threshold());
}

bool PrimalRatioTests::IsDoubtfulPivot(double magnitude) const {
  return magnitude < state_.parameters.pivot_refactorize_threshold() * state_.direction_max_abs;
}

}  // namespace optimization::trelp
