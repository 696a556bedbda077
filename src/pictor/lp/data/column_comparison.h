// Finds columns that are multiples of each other, and matrices that extend each other.
#pragma once

#include <vector>

#include "pictor/lp/data/packed_column_matrix.h"
#include "pictor/lp/data/sparse_matrix.h"

namespace optimization::trelp {

// Whether two clean columns have the same rows, and coefficients in one ratio. The tolerance
// applies to the ratio taken the way round that makes it at least 1.
bool AreColumnsProportional(const SparseVector& a, const SparseVector& b, double tolerance);

// How a * b compares with c * d as real numbers, exactly, for finite doubles: -1, 0 or 1. Nothing
// overflows or underflows.
int CompareProducts(double a, double b, double c, double d);

// For each column, the smallest column of its class of proportional columns. That column itself,
// and one that has no class, get kNone.
IndexList GroupProportionalColumns(const SparseMatrix& matrix, double tolerance);

// The same classes, as increasing lists of at least two columns.
std::vector<IndexList> ProportionalClasses(const SparseMatrix& matrix, double tolerance);

// The first coefficient of each column, which tells proportional ones apart; 0.0 for an empty one.
DenseVector FirstCoefficients(const SparseMatrix& matrix);

// Whether both matrices have at least the given size and agree within it. Columns must be sorted.
bool SameLeadingColumnsAndRows(int num_rows, int num_cols, const SparseMatrix& matrix,
                               const PackedColumnMatrix& packed);

}  // namespace optimization::trelp
