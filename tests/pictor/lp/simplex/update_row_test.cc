#include "pictor/lp/simplex/update_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/pictor/lp/simplex/loaded_state.h"
#include "tests/support/lp/sample_programs.h"

namespace optimization::trelp {
namespace {

enum class Way { kByColumns, kByRows, kByRowsWithPattern };

// Which way the row was computed, from the work that it counted.
Way WayOf(LoadedState& loaded, int64_t work) {
  const SimplexState& state = loaded.state();
  int64_t row_wise_entries = 0;
  for (const int row : state.update_row.UnitRowLeftInverse().non_zeros) {
    row_wise_entries += state.problem.packed_rows.EntryCount(row);
  }
  if (work == row_wise_entries) return Way::kByRowsWithPattern;
  if (work == row_wise_entries + loaded.num_rows()) return Way::kByRows;
  EXPECT_EQ(work, state.statuses.relevant_entry_count() + loaded.num_cols());
  return Way::kByColumns;
}

// Every way of computing the row gives e_r B^-1 A over the relevant columns, lists exactly those
// whose coefficient is not negligible, in increasing order, and is chosen by the entries it reads.
TEST(UpdateRow, EveryWayGivesTheRowOfTheTableau) {
  std::set<Way> ways;
  for (const bool adaptive : {true, false}) {
    TrelpParameters parameters;
    parameters.set_adaptive_update_row(adaptive);
    for (int seed = 1; seed <= 8; ++seed) {
      // Short columns make sparse rows of the inverse; long ones make the dense way pay.
      const PlantedShape shape = {12, 30, seed % 2 == 0 ? 3 : 12};
      const LinearProgram lp = InEquationsForm(MakePlantedProgram(shape, seed).lp);
      LoadedState loaded(lp, parameters, seed, seed);
      SimplexState& state = loaded.state();
      for (int row = 0; row < loaded.num_rows(); ++row) {
        const int64_t work_before = state.update_row.work_entries();
        state.update_row.Invalidate();
        state.update_row.Compute(row);
        const Way way = WayOf(loaded, state.update_row.work_entries() - work_before);
        if (!adaptive) {
          EXPECT_EQ(way, Way::kByColumns);
        }
        ways.insert(way);

        const DenseVector expected = loaded.TableauRow(row);
        const IndexList& listed = state.update_row.non_zero_columns();
        EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
        std::set<int> listed_set(listed.begin(), listed.end());
        for (int col = 0; col < loaded.num_cols(); ++col) {
          if (!state.statuses.relevant_columns()[col]) {
            EXPECT_EQ(listed_set.count(col), 0u) << col;
          } else if (listed_set.count(col) != 0) {
            EXPECT_NEAR(state.update_row.coefficients()[col], expected[col], 1e-9)
                << "seed " << seed << " row " << row << " column " << col;
          } else {
            EXPECT_NEAR(expected[col], 0.0, 1e-9)
                << "seed " << seed << " row " << row << " column " << col;
          }
        }
      }
    }
  }
  EXPECT_EQ(ways.size(), 3u);
}

// A column past the end of the row is no part of it, and ignoring it changes nothing.
TEST(UpdateRow, IgnoringAColumnPastTheRowChangesNothing) {
  const LinearProgram lp = InEquationsForm(MakePlantedProgram({6, 8}, 2).lp);
  LoadedState loaded(lp, TrelpParameters(), 2, 2);
  UpdateRow& update_row = loaded.state().update_row;
  update_row.Compute(0);
  const DenseVector before = update_row.coefficients();
  update_row.IgnoreColumn(loaded.num_cols() + 5);
  EXPECT_EQ(update_row.coefficients(), before);
  const int col = update_row.non_zero_columns().front();
  update_row.IgnoreColumn(col);
  EXPECT_EQ(update_row.coefficients()[col], 0.0);
}

}  // namespace
}  // namespace optimization::trelp
