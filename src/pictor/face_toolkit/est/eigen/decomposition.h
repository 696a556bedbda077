// The eigendecomposition of a symmetric matrix, and the singular value decomposition built on it.
// Neither reports anything: iterations that do not converge end at a limit. Signs are arbitrary.
#pragma once

#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

// a = u * diag(values) * transpose(v), with as many values as `a` has columns, in descending order.
// The columns of u that belong to vanishing values are zero.
void est_svd(const ets_FloatMat& a, ets_FloatMat& u, ebs_FloatArr& values, ets_FloatMat& v);

// The eigenvalues, in descending order and with negative ones as 0, and their vectors as the rows
// of `vectors`. The `zeroCount` smallest count as 0, the `first` largest are skipped, and `count`
// are kept. Only when all are asked for (0 and -1) does each get a vector; otherwise those whose
// vector does not converge are left out. `mat` becomes tridiagonal.
void est_symmetricEigen(ets_FloatMat& mat, ebs_FloatArr& values, ets_FloatMat& vectors,
                        int32_t first = 0, int32_t count = -1, int32_t zeroCount = 0);

}  // namespace pictor
