#include "pictor/lp/data/column_comparison.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/hash.h"

namespace optimization::trelp {
namespace {

// Two numbers that scaling a column does not change, so that sorting by them brings proportional
// columns together.
struct Fingerprint {
  uint32_t signature;  // Of the rows.
  double score;        // Of the coefficients.
  int col;

  bool operator<(const Fingerprint& other) const {
    return std::tie(signature, score, col) < std::tie(other.signature, other.score, other.col);
  }
};

Fingerprint FingerprintOf(const SparseVector& column, int col) {
  uint32_t signature = 0;
  double smallest = kInfinity;
  double largest = 0.0;
  double sum = 0.0;
  for (const auto [row, a] : column) {
    signature = base::HashBytes32({reinterpret_cast<const char*>(&row), sizeof row}, signature);
    smallest = std::min(smallest, std::abs(a));
    largest = std::max(largest, std::abs(a));
    sum += a;
  }
  const double score = smallest / largest + std::abs(sum) / (column.size() * largest);
  return {signature, score, col};
}

void RootClassesAtSmallestColumn(IndexList& representative) {
  for (int col = 0; col < Size(representative); ++col) {
    const int target = representative[col];
    if (target == kNone) continue;
    if (representative[target] != kNone) {
      representative[col] = representative[target];
    } else if (target > col) {
      representative[target] = col;
      representative[col] = kNone;
    }
  }
}

// The number of entries of a sorted column that lie above the given row.
template <typename Column>
int CountEntriesAbove(int row, const Column& column) {
  int count = 0;
  while (count < column.size() && column[count].index < row) ++count;
  return count;
}

}  // namespace

bool AreColumnsProportional(const SparseVector& a, const SparseVector& b, double tolerance) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  const bool a_is_larger = std::abs(a[0].coefficient) > std::abs(b[0].coefficient);
  const SparseVector& larger = a_is_larger ? a : b;
  const SparseVector& smaller = a_is_larger ? b : a;
  const double ratio = larger[0].coefficient / smaller[0].coefficient;
  for (int i = 0; i < a.size(); ++i) {
    if (a[i].index != b[i].index) return false;
    if (std::abs(larger[i].coefficient / smaller[i].coefficient - ratio) > tolerance) return false;
  }
  return true;
}

IndexList GroupProportionalColumns(const SparseMatrix& matrix, double tolerance) {
  std::vector<Fingerprint> prints;
  for (int col = 0; col < matrix.num_cols(); ++col) {
    if (!matrix.column(col).empty()) prints.push_back(FingerprintOf(matrix.column(col), col));
  }
  std::sort(prints.begin(), prints.end());

  IndexList representative(matrix.num_cols(), kNone);
  for (auto first = prints.begin(); first != prints.end(); ++first) {
    if (representative[first->col] != kNone) continue;
    for (auto other = first + 1; other != prints.end(); ++other) {
      if (other->signature != first->signature || other->score - first->score >= tolerance) break;
      if (representative[other->col] == kNone &&
          AreColumnsProportional(matrix.column(first->col), matrix.column(other->col), tolerance)) {
        representative[other->col] = first->col;
      }
    }
  }
  RootClassesAtSmallestColumn(representative);
  return representative;
}

std::vector<IndexList> ProportionalClasses(const SparseMatrix& matrix, double tolerance) {
  const IndexList representative = GroupProportionalColumns(matrix, tolerance);
  std::vector<IndexList> classes;
  IndexList class_of(matrix.num_cols(), kNone);
  for (int col = 0; col < matrix.num_cols(); ++col) {
    const int first = representative[col];
    if (first == kNone) continue;
    if (class_of[first] == kNone) {
      class_of[first] = Size(classes);
      classes.push_back({first});
    }
    classes[class_of[first]].push_back(col);
  }
  return classes;
}

DenseVector FirstCoefficients(const SparseMatrix& matrix) {
  DenseVector coefficients(matrix.num_cols(), 0.0);
  for (int col = 0; col < matrix.num_cols(); ++col) {
    if (!matrix.column(col).empty()) coefficients[col] = matrix.column(col)[0].coefficient;
  }
  return coefficients;
}

bool SameLeadingColumnsAndRows(int num_rows, int num_cols, const SparseMatrix& matrix,
                               const PackedColumnMatrix& packed) {
  if (num_rows > std::min(matrix.num_rows(), packed.num_rows())) return false;
  if (num_cols > std::min(matrix.num_cols(), packed.num_cols())) return false;
  for (int col = 0; col < num_cols; ++col) {
    const SparseVector& a = matrix.column(col);
    const PackedColumnMatrix::EntryRange b = packed.ColumnRange(col);
    const int count = CountEntriesAbove(num_rows, a);
    if (count != CountEntriesAbove(num_rows, b)) return false;
    for (int i = 0; i < count; ++i) {
      if (a[i].index != b[i].index || a[i].coefficient != b[i].coefficient) return false;
    }
  }
  return true;
}

}  // namespace optimization::trelp
