#include "pictor/lp/presolve/removal_records.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace optimization::trelp {
namespace {

// Position by position: a marked one that the solution's entries reach gets `marked_value`, the
// others the solution's entries in order, and entries left over once the marks end follow.
std::vector<double> Spread(const BitSet& marked, const std::vector<double>& values,
                           double marked_value) {
  std::vector<double> all;
  const auto is_marked = [&](int position) { return position < marked.size() && marked[position]; };
  for (const double value : values) {
    while (is_marked(static_cast<int>(all.size()))) all.push_back(marked_value);
    all.push_back(value);
  }
  while (is_marked(static_cast<int>(all.size()))) all.push_back(marked_value);
  return all;
}

// Marks that reach the end or stop short of it, solutions shorter or longer than the unmarked
// positions, and no marks at all.
TEST(RemovalRecords, RemovedLinesComeBackAtTheirPlaces) {
  std::mt19937 random(29);
  for (int trial = 0; trial < 1000; ++trial) {
    const int size = random() % 60;
    const int density = random() % 4;
    ColumnRemovalRecord columns;
    RowRemovalRecord rows;
    columns.Reset(size);
    rows.Reset(size);
    int num_marked = 0;
    for (int i = 0; i < size; ++i) {
      if (static_cast<int>(random() % 4) < density) {
        columns.MarkColumn(i, 7.0, VariableStatus::AT_UPPER_BOUND);
        rows.MarkRow(i);
        ++num_marked;
      }
    }
    const int left = std::max(0, size - num_marked + static_cast<int>(random() % 5) - 2);
    SolutionRecord solution(left, left);
    for (int i = 0; i < left; ++i) {
      solution.SetColumn(i, 100.0 + i, VariableStatus::BASIC);
      solution.SetRow(i, -100.0 - i, ConstraintStatus::AT_LOWER_BOUND);
    }
    const std::vector<double> columns_expected =
        Spread(columns.marked(), solution.primal_values, 7.0);
    const std::vector<double> rows_expected = Spread(rows.marked(), solution.dual_values, 0.0);

    columns.RestoreColumns(solution);
    rows.RestoreRows(solution);
    ASSERT_EQ(solution.primal_values, columns_expected) << "trial " << trial;
    ASSERT_EQ(solution.dual_values, rows_expected) << "trial " << trial;
    ASSERT_EQ(solution.variable_statuses.size(), columns_expected.size());
    ASSERT_EQ(solution.constraint_statuses.size(), rows_expected.size());
    for (size_t i = 0; i < columns_expected.size(); ++i) {
      const bool restored = columns_expected[i] == 7.0;
      EXPECT_EQ(solution.variable_statuses[i],
                restored ? VariableStatus::AT_UPPER_BOUND : VariableStatus::BASIC);
    }
    for (size_t i = 0; i < rows_expected.size(); ++i) {
      const bool restored = rows_expected[i] == 0.0;
      EXPECT_EQ(solution.constraint_statuses[i],
                restored ? ConstraintStatus::BASIC : ConstraintStatus::AT_LOWER_BOUND);
    }
  }
}

}  // namespace
}  // namespace optimization::trelp
