// A column-major sparse matrix with all its entries in one array. It grows by whole columns, and is
// the form that the inner loops read.
#pragma once

#include "pictor/lp/data/bit_set.h"
#include "pictor/lp/data/indexed_vector.h"
#include "pictor/lp/data/sparse_matrix.h"

namespace optimization::trelp {

class PackedColumnMatrix {
 public:
  // The entries of one column, in the order in which they were added. Appending invalidates it.
  class EntryRange {
   public:
    struct Iterator {
      const int* row;
      const double* value;

      SparseEntry operator*() const { return {*row, *value}; }
      bool operator!=(const Iterator& other) const { return row != other.row; }
      void operator++() {
        ++row;
        ++value;
      }
    };

    EntryRange(Iterator first, int size) : first_(first), size_(size) {}

    int size() const { return size_; }
    SparseEntry operator[](int position) const {
      return {first_.row[position], first_.value[position]};
    }
    Iterator begin() const { return first_; }
    Iterator end() const { return {first_.row + size_, first_.value + size_}; }

   private:
    Iterator first_;
    int size_;
  };

  int num_rows() const { return num_rows_; }
  int num_cols() const { return Size(starts_) - 1; }
  int num_entries() const { return Size(rows_); }

  int EntryCount(int col) const { return starts_[col + 1] - starts_[col]; }
  EntryRange ColumnRange(int col) const {
    return EntryRange({rows_.data() + starts_[col], values_.data() + starts_[col]},
                      EntryCount(col));
  }

  // Leaves no columns, and keeps the memory.
  void Reset(int num_rows);
  void CopyFromView(const ColumnListView& view);
  // Every column of the result is sorted.
  void TransposeFrom(const PackedColumnMatrix& other);

  // Each appends a column of the vector's non-zeros and returns its index.
  int AppendDenseColumn(const DenseVector& dense) { return AppendDenseColumnFrom(dense, 0); }
  int AppendDenseColumnFrom(const DenseVector& dense, int first);
  int AppendListedColumn(const IndexedVector& vector);
  // Also leaves the vector zero. Its list, where it has one, must be complete, and may repeat
  // positions.
  int MoveListedColumn(IndexedVector& vector);

  double ColumnDot(int col, const DenseVector& dense) const {
    double sum = 0.0;
    for (const auto [row, a] : ColumnRange(col)) sum += a * dense[row];
    return sum;
  }

  void AddScaledColumn(int col, double multiplier, DenseVector& dense) const {
    if (multiplier == 0.0) return;
    for (const auto [row, a] : ColumnRange(col)) dense[row] += multiplier * a;
  }

  // Also lists the rows that `marks` does not hold yet, and marks them.
  void AddScaledColumnTracked(int col, double multiplier, IndexedVector& vector,
                              BitSet& marks) const;

  // `vector` must be zero.
  void CopyColumnToDense(int col, IndexedVector& vector) const;

 protected:
  void AddEntry(int row, double value) {
    rows_.push_back(row);
    values_.push_back(value);
  }

  // Makes a column of the entries added since the last one, and returns its index.
  int CloseColumn() {
    starts_.push_back(num_entries());
    return num_cols() - 1;
  }

  int num_rows_ = 0;
  IndexList rows_;
  DenseVector values_;
  // Column c has the entries from starts_[c] up to starts_[c + 1].
  IndexList starts_ = {0};
};

}  // namespace optimization::trelp
