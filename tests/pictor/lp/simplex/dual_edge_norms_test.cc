#include "pictor/lp/simplex/dual_edge_norms.h"

#include <gtest/gtest.h>

#include "tests/pictor/lp/simplex/loaded_state.h"
#include "tests/support/lp/sample_programs.h"

namespace optimization::trelp {
namespace {

// The norms of one basis, updated for a pivot after the basis has moved on, fail their check of
// the leaving row's norm; the solve for tau that comes first is charged all the same.
TEST(DualEdgeNorms, ChargesTheSolveForTauWhenTheCheckDiscardsIt) {
  LinearProgram lp = MakePlantedProgram({12, 20, 6}, 2).lp;
  lp.AddMissingSlacks(false);
  TrelpParameters strict;
  strict.set_edge_norm_recompute_threshold(0.0);
  LoadedState loaded(lp, strict, 0, 2);
  SimplexState& state = loaded.state();
  state.dual_norms.SquaredNorms();
  for (int pivot = 0; pivot < 6; ++pivot) loaded.PivotSomeColumnIn();

  // Updates for pivots that are not made leave the norms wrong, until one check fails.
  bool discarded = false;
  for (int attempt = 0; attempt < 50 && !discarded; ++attempt) {
    const int col = loaded.SomeNonBasicColumn();
    double target = 0.0;
    const int row = loaded.LeavingRowFor(col, target);
    if (row == kNone) continue;
    state.update_row.Invalidate();
    state.update_row.Compute(row);
    const double before = state.factorization.DeterministicWork();
    state.dual_norms.UpdateForPivot(row, state.direction, state.update_row.UnitRowLeftInverse());
    discarded = state.dual_norms.NeedsRecompute();
    if (discarded) {
      EXPECT_GT(state.factorization.DeterministicWork(), before);
    }
  }
  EXPECT_TRUE(discarded);
}

}  // namespace
}  // namespace optimization::trelp
