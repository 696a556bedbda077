// The eigenvectors of a tridiagonal matrix whose eigenvalues are roughly known.
#pragma once

#include "pictor/face_toolkit/est/eigen/tridiagonal.h"

namespace pictor {

// Gives each of the descending values a row of `vectors`, and refines it. A value for which inverse
// iteration finds no new vector is dropped; or, with `complete`, gets one from the space that the
// others leave.
void est_tridiagonalEigenVectors(const est_Tridiagonal& band, bool complete, ebs_FloatArr& values,
                                 ets_FloatMat& vectors);

}  // namespace pictor
