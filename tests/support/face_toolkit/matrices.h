// Matrices for tests of the face toolkit's mathematics.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>

#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace test_support {

// Elements between -1 and 1.
inline pictor::ets_FloatMat RandomMatrix(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  pictor::ets_FloatMat mat(width, height);
  for (auto& row : mat) {
    for (float& element : row) element = random() % 2001 / 1000.0f - 1;
  }
  return mat;
}

inline pictor::ets_FloatMat IdentityMatrix(int side) {
  pictor::ets_FloatMat mat;
  mat.setIdentity(side);
  return mat;
}

// Infinite when an element is not a number.
inline float MaxDifference(const pictor::ets_FloatMat& a, const pictor::ets_FloatMat& b) {
  float largest = a.height() == b.height() ? 0 : INFINITY;
  for (const auto& row : a - b) {
    for (const float element : row) {
      largest = std::isnan(element) ? INFINITY : std::max(largest, std::abs(element));
    }
  }
  return largest;
}

}  // namespace test_support
