#include "vocalis/synthesis/hmm/generation/ml_parameter_stream.h"

#include <cmath>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {
namespace {

// The mean and variance of the trajectory.
void Moments(const float* c, int frames, float* mean, float* variance) {
  float sum = 0;
  for (int t = 0; t < frames; ++t) sum += c[t];
  *mean = sum / frames;
  float squares = 0;
  for (int t = 0; t < frames; ++t) squares += (c[t] - *mean) * (c[t] - *mean);
  *variance = squares / frames;
}

}  // namespace

int MlParameterStream::WorkspaceSize(const GvModel* gv) {
  // A window at frame s ties frames s + left .. s + right together, so the normal equations have
  // as many diagonals on each side as the widest window spans. That holds for a stream of static
  // values alone too: one window wider than a frame still ties its frames, and a band of 1 would
  // drop those terms and solve another system.
  band = 1;
  for (int j = 0; j < num_windows(); ++j) {
    const DynamicWindow& window = windows->window(j);
    band = std::max(band, window.right - window.left + 1);
  }
  const int t = frames;
  const int m = vector_length;
  const int d = static_dim;
  work_size = 2 * t * m + t * band + 2 * t + t * d;
  if (gv != nullptr) work_size += t + 2 * d;
  return work_size;
}

void MlParameterStream::BindWorkspace(float* buffer, const GvModel* gv) {
  const int t = frames;
  mean = buffer;
  ivar = mean + t * vector_length;
  wuw = ivar + t * vector_length;
  x = wuw + t * band;
  wum = x + t;
  par = wum + t;
  gv_trajectory = gv_mean = gv_var = nullptr;
  if (gv == nullptr) return;
  gv_trajectory = par + t * static_dim;
  gv_mean = gv_trajectory + t;
  gv_var = gv_mean + static_dim;
  // A GV model shorter than the stream gives its last dimensions a target variance of 0 rather
  // than values read past its end.
  for (int d = 0; d < static_dim; ++d) {
    gv_mean[d] = d < gv->dimension() ? static_cast<float>(gv->means[d]) : 0.0f;
    gv_var[d] = d < gv->dimension() ? static_cast<float>(gv->variances[d]) : 0.0f;
  }
}

// W'U W and W'U mu of dimension m: frame s's window j, with u its precision, reads frame
// s + o with coefficient w_j[o]; writing t = s + o, it adds w_j[o] u w_j[o + l] to (t, t + l).
void MlParameterStream::BuildNormalEquations(int m) {
  const int t_count = frames;
  for (int t = 0; t < t_count; ++t) {
    wum[t] = 0;
    for (int l = 0; l < band; ++l) wuw[t * band + l] = 0;
  }
  for (int t = 0; t < t_count; ++t) {
    for (int j = 0; j < num_windows(); ++j) {
      const DynamicWindow& window = windows->window(j);
      // From the right offset down, so that the frames read, s = t - o, come in ascending order:
      // the sums are taken in that order.
      for (int o = window.right; o >= window.left; --o) {
        const int s = t - o;
        const float coefficient = window.at(o);
        if (s < 0 || s >= t_count || coefficient == 0) continue;
        const float u = coefficient * ivar_at(s, j, m);
        wum[t] += u * mean_at(s, j, m);
        for (int l = 0; l < band && t + l < t_count; ++l) {
          const float other = window.CoefficientOrZero(o + l);
          if (other != 0) wuw[t * band + l] += other * u;
        }
      }
    }
  }
}

// LDL' of the band matrix in place: row t keeps the pivot D[t] at 0 and L[t + i][t] at i. Here and
// in the substitutions each sum over earlier rows is taken first, in ascending order, and then
// subtracted: the float rounding is that of the factorization written out in that order.
bool MlParameterStream::Factorize() {
  if (band <= 0) {
    FENRA_LOG_ERROR("bad band diagonal width (%d)", band);
    return false;
  }
  float* w = wuw;
  for (int t = 0; t < frames; ++t) {
    float pivot_sum = 0;
    for (int i = 1; i < band && i <= t; ++i) {
      pivot_sum += w[(t - i) * band + i] * w[(t - i) * band + i] * w[(t - i) * band];
    }
    w[t * band] -= pivot_sum;
    if (w[t * band] <= 0) {
      FENRA_LOG_ERROR("Matrix not positive definite (%f <= 0.0)", w[t * band]);
      return false;
    }
    for (int i = 1; i < band && t + i < frames; ++i) {
      float sum = 0;
      for (int j = 1; i + j < band && j <= t; ++j) {
        sum += w[(t - j) * band + j] * w[(t - j) * band + i + j] * w[(t - j) * band];
      }
      w[t * band + i] -= sum;
      w[t * band + i] /= w[t * band];
    }
  }
  return true;
}

// Forward and backward substitution of the factorized system into x.
void MlParameterStream::Solve() {
  const float* w = wuw;
  for (int t = 0; t < frames; ++t) {
    float sum = 0;
    for (int j = 1; j < band && j <= t; ++j) sum += w[(t - j) * band + j] * x[t - j];
    x[t] = wum[t] - sum;
  }
  for (int t = frames - 1; t >= 0; --t) {
    const float scaled = x[t] / w[t * band];
    float sum = 0;
    for (int j = 1; j < band && t + j < frames; ++j) sum += w[t * band + j] * x[t + j];
    x[t] = scaled - sum;
  }
}

bool MlParameterStream::GenerateParameters(bool use_gv, bool gv_on_dimension0,
                                           const BitVector* mask) {
  for (int m = 0; m < static_dim; ++m) {
    BuildNormalEquations(m);
    if (!Factorize()) return false;
    Solve();
    for (int t = 0; t < frames; ++t) par_at(t, m) = x[t];
    if (use_gv && gv_trajectory != nullptr && (m > 0 || gv_on_dimension0)) {
      ApplyGlobalVariance(m, mask);
    }
  }
  return true;
}

void MlParameterStream::ApplyGlobalVariance(int m, const BitVector* mask) {
  float* c = gv_trajectory;
  for (int t = 0; t < frames; ++t) c[t] = par_at(t, m);
  float mu, variance;
  Moments(c, frames, &mu, &variance);
  // A flat trajectory has no spread to scale, and a negative target none to reach.
  const float ratio = gv_mean[m] / variance;
  if (!(variance > 0) || !(ratio >= 0) || !std::isfinite(ratio)) return;
  const float scale = std::sqrt(ratio);
  for (int t = 0; t < frames; ++t) c[t] = mu + (c[t] - mu) * scale;
  if (gv_iterations > 0) MoveTowardsGlobalVariance(m);
  for (int t = 0; t < frames; ++t) {
    if (mask == nullptr || mask->Get(t)) par_at(t, m) += (c[t] - par_at(t, m)) * gv_weight;
  }
}

// Gradient steps on the likelihood of the trajectory plus that of its variance, with a step
// that grows while the objective falls and halves when it rises.
void MlParameterStream::MoveTowardsGlobalVariance(int m) {
  BuildNormalEquations(m);  // The factorization overwrote the matrix.
  float* c = gv_trajectory;
  const float* w = wuw;
  const int t_count = frames;
  const double target = gv_mean[m];
  const double weight = gv_var[m];
  const float hmm_weight =
      static_cast<float>(1.0 / (static_cast<double>(windows->size()) * t_count));
  float step = 0.1f;
  double previous = 1.0e10;
  for (int iteration = 0; iteration < gv_iterations; ++iteration) {
    float mu, variance;
    Moments(c, t_count, &mu, &variance);
    const double gv_objective = -0.5 * variance * weight * (variance - 2 * target);
    const float dv = static_cast<float>(-2.0 * weight * (variance - target) / t_count);

    // x = W'UW c: the diagonal term plus the sum over the band, whose term i holds the band to
    // the right of row t and, by symmetry, that above it.
    for (int t = 0; t < t_count; ++t) {
      float sum = 0;
      for (int i = 1; i < band; ++i) {
        const bool right = t + i < t_count;
        const bool above = i <= t;
        if (right && above) {
          sum += w[t * band + i] * c[t + i] + w[(t - i) * band + i] * c[t - i];
        } else if (right) {
          sum += w[t * band + i] * c[t + i];
        } else if (above) {
          sum += w[(t - i) * band + i] * c[t - i];
        }
      }
      x[t] = w[t * band] * c[t] + sum;
    }
    float hmm_objective = 0;
    const float curvature = 2.0f / (static_cast<float>(t_count) * t_count);
    for (int t = 0; t < t_count; ++t) {
      const float deviation = c[t] - mu;
      const float h = -hmm_weight * w[t * band] -
                      curvature * ((t_count - 1) * static_cast<float>(weight) *
                                       (variance - static_cast<float>(target)) +
                                   2 * static_cast<float>(weight) * (deviation * deviation));
      hmm_objective =
          static_cast<float>(hmm_objective + double{hmm_weight} * c[t] * (wum[t] - 0.5f * x[t]));
      x[t] = (hmm_weight * (wum[t] - x[t]) + dv * deviation) / h;
    }
    const double objective = -(hmm_objective + gv_objective);
    if (objective > previous) step *= 0.5f;
    if (objective < previous) step *= 1.2f;
    for (int t = 0; t < t_count; ++t) c[t] += step * x[t];
    if (std::fabs(objective - previous) < 0.01) break;
    previous = objective;
  }
}

}  // namespace speech::fenra::hmm
