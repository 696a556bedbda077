#include "pictor/lp/data/column_comparison.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/hash.h"

namespace optimization::trelp {
namespace {

// Two numbers that scaling a column does not change, so that sorting by them brings proportional
// columns together. Any hash of the rows serves for the signature, and its order too: proportional
// columns share their rows, so they share it whatever the hash, and a column of other rows that
// happens to share it only joins a run whose members the proportionality test then refuses it.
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

// The exact product of two finite doubles, as (high + low) * 2^exponent with high the rounded
// product of their fractions (Dekker's product by halves, without fused multiply-adds) and low its
// exact error. The fractions lie in [0.5, 1), so nothing overflows or underflows.
struct ExactProduct {
  double high;
  double low;
  int exponent;
};

double HighHalf(double x) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double scaled = kSplitter * x;
  return scaled - (scaled - x);
}

ExactProduct ExactProductOf(double a, double b) {
  int a_exponent = 0;
  int b_exponent = 0;
  const double a_fraction = std::frexp(a, &a_exponent);
  const double b_fraction = std::frexp(b, &b_exponent);
  const double high = a_fraction * b_fraction;
  const double a_high = HighHalf(a_fraction);
  const double b_high = HighHalf(b_fraction);
  const double a_low = a_fraction - a_high;
  const double b_low = b_fraction - b_high;
  const double low = ((a_high * b_high - high) + a_high * b_low + a_low * b_high) + a_low * b_low;
  return {high, low, a_exponent + b_exponent};
}

int SignOf(double x) { return (x > 0.0) - (x < 0.0); }

}  // namespace

int CompareProducts(double a, double b, double c, double d) {
  ExactProduct left = ExactProductOf(a, b);
  ExactProduct right = ExactProductOf(c, d);
  const int left_sign = SignOf(left.high);
  const int right_sign = SignOf(right.high);
  if (left_sign != right_sign || left_sign == 0) return SignOf(left_sign - right_sign);
  // The rounded products of fractions lie in [0.25, 1) in magnitude: exponents further apart than
  // this decide by magnitude alone.
  constexpr int kDecidingGap = 3;
  const int gap = left.exponent - right.exponent;
  if (gap >= kDecidingGap) return left_sign;
  if (gap <= -kDecidingGap) return -left_sign;
  // Scaling by a few powers of two is exact. Rounding never reverses an order, so the rounded
  // products differ only where the exact ones do, and in the same order; where they are equal,
  // the errors decide.
  if (gap > 0) {
    left.high = std::ldexp(left.high, gap);
    left.low = std::ldexp(left.low, gap);
  } else {
    right.high = std::ldexp(right.high, -gap);
    right.low = std::ldexp(right.low, -gap);
  }
  if (left.high != right.high) return left.high > right.high ? 1 : -1;
  return SignOf(left.low - right.low);
}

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
