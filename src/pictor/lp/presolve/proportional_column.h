// Reduces each class of columns that are multiples of each other.
#pragma once

#include <vector>

#include "pictor/lp/presolve/preprocessor.h"
#include "pictor/lp/presolve/removal_records.h"

namespace optimization::trelp {

// The columns of a class differ only in what a unit of their common direction costs. One that is
// dominated by an unbounded one goes to a bound, and those that cost the same merge into one.
// Unbounded columns that dominate each other are INFEASIBLE_OR_UNBOUNDED.
class ProportionalColumnPreprocessor : public ContinuousPreprocessor {
  struct Member {
    int col;
    double ratio;  // Of its coefficients to the target's.
    Bounds bounds;
  };

  // The target stands for the sum of ratio * (member's value - its bound nearer to zero).
  struct Group {
    int target;
    Bounds target_bounds;
    std::vector<Member> members;  // By increasing column, the target included.
  };

  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  // Returns the other columns of the class.
  IndexList FixDominatedColumns(LinearProgram& lp, const IndexList& columns);
  // Where the ray that supplies the class's direction through `rising` and takes it back through
  // `falling` ends: nowhere, at a row's bound, at a row's bound only by moves within the rounding
  // of entries that earlier steps rewrote, or perhaps at a row's bound, where such entries are
  // exact multiples in doubles but may not be so exactly.
  enum class RayEnd { kNone, kWithinRounding, kHiddenByRounding, kBound };
  double ErrorOfUnitCost(const LinearProgram& lp, int col) const;
  RayEnd EndOfRay(const LinearProgram& lp, int falling, int rising) const;
  void MergeEqualCosts(LinearProgram& lp, IndexList columns);
  bool AreEqualUnitCosts(double a, double b) const;
  void DoubtClaimsOfInexactMembers(const LinearProgram& lp, const IndexList& columns);
  void ChargeRowForMember(const LinearProgram& lp, int row, double move);
  void MergeGroup(LinearProgram& lp, IndexList columns);

  static void ShareOutFromBound(const Group& group, double value, bool is_basic,
                                SolutionRecord& solution);
  static void ShareOutFree(const Group& group, double value, bool is_basic,
                           SolutionRecord& solution);

  ColumnRemovalRecord columns_;
  DenseVector factors_;  // The first coefficient of each column.
  std::vector<Group> groups_;
};

}  // namespace optimization::trelp
