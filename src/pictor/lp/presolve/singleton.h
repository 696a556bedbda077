// Removes rows and columns that have a single entry, and those that this leaves with one.
#pragma once

#include <unordered_map>
#include <vector>

#include "pictor/lp/presolve/activity_bounds.h"
#include "pictor/lp/presolve/preprocessor.h"
#include "pictor/lp/presolve/removal_records.h"
#include "pictor/lp/presolve/singleton_record.h"

namespace optimization::trelp {

// A singleton row becomes bounds of its column. A singleton column becomes slack of its row, if it
// has no cost or the row is an equality, or must hold as one.
class SingletonPreprocessor : public ContinuousPreprocessor {
  // The remaining number of entries of the rows or of the columns, and those that are down to one.
  class Degrees {
   public:
    void Reset(const SparseMatrix& vectors);
    void Lower(int index);
    // Takes a singleton again, once its cost changed.
    bool HasSingletons() const { return !singletons_.empty(); }
    // kNone when no more are left.
    int PopSingleton();

   private:
    IndexList degrees_;
    IndexList singletons_;
  };

  struct Entry {
    int row;
    int col;
    double coefficient;
  };

  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  void HandleSingletonColumn(LinearProgram& lp, int col);
  void HandleSingletonRow(LinearProgram& lp, int row);
  const SparseEntry* FindUnmarkedEntry(const SparseVector& entries, const BitSet& marked,
                                       const char* kind);

  Bounds RelaxedRow(const LinearProgram& lp, const Entry& entry, BoundError& error);
  BoundError ErrorOfImpliedBounds(const LinearProgram& lp, const Entry& entry, Bounds implied);
  double ErrorOfImpliedBound(const LinearProgram& lp, const Entry& entry, bool is_lower);
  bool CrossDespiteRounding(const LinearProgram& lp, const Entry& entry, Bounds implied);

  bool MakeRowAnEquality(LinearProgram& lp, const Entry& entry);
  const RowRoom& RoomOfRow(const LinearProgram& lp, int row);
  void ForgetRoomsOfOverflowingTerms(const LinearProgram& lp, int col, Bounds bounds);
  bool MoveCostToRow(LinearProgram& lp, const Entry& entry);
  SingletonRecord& AddRecord(SingletonRecord::Type type, const LinearProgram& lp,
                             const Entry& entry);

  Degrees column_degrees_;
  Degrees row_degrees_;
  // Only the rows of singleton columns with a cost need one.
  std::unordered_map<int, RowRoom> row_rooms_;

  ColumnRemovalRecord columns_;
  RowRemovalRecord rows_;
  std::vector<SingletonRecord> records_;
  // Copies of those that a record needs; the others are empty.
  SparseMatrix saved_columns_;
  SparseMatrix saved_rows_;
};

}  // namespace optimization::trelp
