// Decides how far the entering column of the primal simplex moves, and which row stops it. Both
// tests read the state's current direction.
#pragma once

#include "pictor/lp/simplex/candidate_choice.h"
#include "pictor/lp/simplex/simplex_state.h"

namespace optimization::trelp {

struct PrimalStep {
  // The pivot is too small to trust on updated factors; the other fields mean nothing.
  bool refactorize = false;
  // kNone when the entering column reaches its other bound first, or nothing stops it.
  int leaving_row = kNone;
  double length = 0.0;  // Never negative; may be infinite.
  double target = 0.0;  // The bound at which the row's basic column leaves.
  // An endless step that a bound does stop, though only past the largest double: it proves
  // nothing.
  bool past_doubles = false;
};

class PrimalRatioTests {
 public:
  explicit PrimalRatioTests(SimplexState& state) : state_(state), choice_(state.random) {}

  // Harris's test: of the rows that stop the step before any bound is passed by more than a
  // tolerance, takes the one with the largest pivot. A degenerate step is made a tiny positive one.
  PrimalStep PrimalRatioTest(int entering_col, double reduced_cost);

  // Passes bounds while the sum of infeasibilities still falls, and takes the largest pivot met.
  // After a run of degenerate steps longer than an honest one, it leaves out the breakpoints that
  // only rounding puts at the step's start (see CollectPhaseOneBreakpoints).
  PrimalStep PrimalPhaseOneRatioTest(int entering_col, double reduced_cost,
                                     bool after_long_degenerate_run);

 private:
  // `sign` is 1 when the entering column rises and -1 when it falls.
  double RoomOf(int entering_col, double sign) const;
  // Leaves out the rows whose rate lies below the threshold.
  // Notes in `overflowed_` a row whose finite bound lies too far away for its step to be a double.
  double CollectCandidates(double sign, double room, double skip_threshold);
  Breakpoint LargestPivotWithin(double longest_step);
  void CollectPhaseOneBreakpoints(double sign, double room, double skip_threshold,
                                  bool drop_rounded_breakpoints);
  bool IsDoubtfulPivot(double magnitude) const;
  double RoundingLevel() const;

  SimplexState& state_;
  std::vector<Breakpoint> candidates_;
  IndexList set_aside_rows_;  // Their pivots were refused in this test.
  bool overflowed_ = false;
  CandidateChoice choice_;
  BreakpointHeap breakpoints_;
};

}  // namespace optimization::trelp
