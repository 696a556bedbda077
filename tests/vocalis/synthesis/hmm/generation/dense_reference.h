// The trajectories that parameter generation should give, from the normal equations solved
// densely in double precision.
#pragma once

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "vocalis/synthesis/hmm/streams/dynamic_window_set.h"

namespace speech::fenra::hmm {

// Per frame and window, a static dimension's mean and inverse variance.
struct Observation {
  float mean = 0;
  float precision = 0;
};
using Observations = std::vector<std::vector<Observation>>;  // [frame][window]

inline Observations RandomObservations(int frames, int windows, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> mean(-1, 1);
  std::uniform_real_distribution<float> precision(0.5f, 4);
  Observations observations(frames, std::vector<Observation>(windows));
  for (auto& frame : observations) {
    for (Observation& o : frame) o = {mean(random), precision(random)};
  }
  return observations;
}

// Solves A x = b by elimination with partial pivoting.
inline std::vector<double> SolveDense(std::vector<std::vector<double>> a, std::vector<double> b) {
  const int n = static_cast<int>(b.size());
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (int r = col + 1; r < n; ++r) {
      const double factor = a[r][col] / a[col][col];
      if (factor == 0) continue;
      for (int c = col; c < n; ++c) a[r][c] -= factor * a[col][c];
      b[r] -= factor * b[col];
    }
  }
  std::vector<double> x(n);
  for (int r = n - 1; r >= 0; --r) {
    double sum = b[r];
    for (int c = r + 1; c < n; ++c) sum -= a[r][c] * x[c];
    x[r] = sum / a[r][r];
  }
  return x;
}

// The most likely trajectory of frames 0 .. n - 1 when window j's feature of frame s, for the
// pairs that `uses` accepts, reads frames s + o with coefficient w_j[o], frames outside 0 .. n - 1
// being left out.
template <typename Uses>
std::vector<double> DenseTrajectory(const DynamicWindowSet& windows, const Observations& obs, int n,
                                    Uses uses) {
  std::vector<std::vector<double>> a(n, std::vector<double>(n, 0));
  std::vector<double> b(n, 0);
  for (int s = 0; s < n; ++s) {
    for (int j = 0; j < static_cast<int>(obs[s].size()); ++j) {
      if (!uses(s, j)) continue;
      const DynamicWindow& window = windows.window(j);
      const Observation& o = obs[s][j];
      for (int p = window.left; p <= window.right; ++p) {
        if (s + p < 0 || s + p >= n) continue;
        b[s + p] += o.precision * o.mean * window.at(p);
        for (int q = window.left; q <= window.right; ++q) {
          if (s + q < 0 || s + q >= n) continue;
          a[s + p][s + q] += o.precision * window.at(p) * window.at(q);
        }
      }
    }
  }
  return SolveDense(a, b);
}

}  // namespace speech::fenra::hmm
