#include "vocalis/synthesis/vocoder/mlsa/spectral_math.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/pi.h"

namespace speech::fenra {
namespace {

constexpr float kPiF = static_cast<float>(kPi);

// The fixed-point LSP conversion keeps 49 fractional bits; a product of two such values needs
// 98 bits before it is scaled back.
constexpr int kFractionBits = 49;
constexpr int64_t kFixedOne = int64_t{1} << kFractionBits;

int64_t FixedProduct(int64_t a, int64_t b) { return base::ShiftedProduct(a, b, kFractionBits); }

// The halves of a predictor of order m: P has `sum_sections` second-order sections, Q
// `difference_sections`.
struct LspHalves {
  explicit LspHalves(int m)
      : odd(m % 2 != 0),
        sum_sections(odd ? (m + 1) / 2 : m / 2),
        difference_sections(odd ? (m - 1) / 2 : m / 2) {}
  bool odd;
  int sum_sections;
  int difference_sections;
};

// Runs an impulse through the two cascades of second-order sections whose coefficients are p and
// q and writes the predictor. T is double, or int64_t in fixed point with `multiply` rescaling.
template <typename T, typename Multiply, typename Store>
void LspImpulseResponse(const LspHalves& halves, const T* p, const T* q, T one, T* area, int m,
                        Multiply multiply, Store store) {
  const int np = halves.sum_sections;
  const int nq = halves.difference_sections;
  T* a0 = area;
  T* a1 = a0 + np + 1;
  T* a2 = a1 + np + 1;
  T* b0 = a2 + np + 1;
  T* b1 = b0 + nq + 1;
  T* b2 = b1 + nq + 1;
  std::fill(area, b2 + nq + 1, T{0});
  T xx = one;
  T xf = 0;
  T xff = 0;
  for (int k = 0; k <= m; ++k) {
    if (halves.odd) {
      a0[0] = xx;
      b0[0] = xx - xff;
      xff = xf;
      xf = xx;
    } else {
      a0[0] = xx + xf;
      b0[0] = xx - xf;
      xf = xx;
    }
    for (int i = 0; i < np; ++i) {
      a0[i + 1] = a0[i] + multiply(p[i], a1[i]) + a2[i];
      a2[i] = a1[i];
      a1[i] = a0[i];
    }
    for (int i = 0; i < nq; ++i) {
      b0[i + 1] = b0[i] + multiply(q[i], b1[i]) + b2[i];
      b2[i] = b1[i];
      b1[i] = b0[i];
    }
    if (k != 0) store(k - 1, a0[np] + b0[nq]);
    xx = 0;
  }
}

}  // namespace

void McToB(const float* c, float* b, int m, float alpha) {
  if (c != b) std::copy(c, c + m + 1, b);
  if (alpha == 0) return;
  for (int k = m - 1; k >= 0; --k) b[k] -= alpha * b[k + 1];
}

void BToMc(const float* b, float* c, int m, float alpha) {
  float next = b[m];
  c[m] = next;
  for (int k = m - 1; k >= 0; --k) {
    const float value = b[k];
    c[k] = value + alpha * next;
    next = value;
  }
}

namespace {

// The cells of one anti-diagonal of the frequency transform (below) whose coefficient index j
// is 2 or more: cell p of `current` from cells p - 1 and p of the diagonal before and cell p - 1 of
// the one before that.
void GeneralCells(float* __restrict current, const float* __restrict previous,
                  const float* __restrict before, int first, int last, float alpha) {
  for (int p = first; p <= last; ++p) {
    current[p] = before[p - 1] + alpha * (previous[p - 1] - previous[p]);
  }
}

// The recursion makes one pass per input coefficient, from c1[m1] down to c1[0]. Pass p leaves the
// vector e_p, starting from e_-1 = 0:
//   e_p[0] = c1[m1 - p] + alpha e_p-1[0]
//   e_p[1] = (1 - alpha^2) e_p-1[0] + alpha e_p-1[1]
//   e_p[j] = e_p-1[j - 1] + alpha (e_p-1[j] - e_p[j - 1])   for j >= 2,
// and c2 = e_m1. Pass after pass, each cell waits for the one before it, so the passes would run
// at the latency of their additions. But cell (p, j) needs only (p, j - 1), (p - 1, j) and
// (p - 1, j - 1), so the cells of one anti-diagonal p + j = tau do not depend on each other: they
// are computed together, diagonal after diagonal, each by the same operations as in its pass, which
// gives the recursion's result bit for bit. Diagonal tau holds cell p at index p, after a zero at
// index -1 for e_-1; three diagonals are kept. `kCount` transforms of one order run side by side,
// each in its own three diagonals of `area` (3 (m1 + 2) floats per transform).
template <int kCount>
void FrequencyTransforms(const float* const* c1, int m1, float* const* c2, int m2, float alpha,
                         std::vector<float>* area) {
  const int width = m1 + 2;
  if (area->size() < static_cast<size_t>(kCount * 3 * width)) area->resize(kCount * 3 * width);
  float* before[kCount];
  float* previous[kCount];
  float* current[kCount];
  for (int r = 0; r < kCount; ++r) {
    before[r] = area->data() + r * 3 * width + 1;  // Diagonal tau - 2.
    previous[r] = before[r] + width;               // Diagonal tau - 1.
    current[r] = previous[r] + width;              // Diagonal tau.
    before[r][-1] = previous[r][-1] = current[r][-1] = 0;
  }
  const float beta = 1 - alpha * alpha;
  for (int tau = 0; tau <= m1 + m2; ++tau) {
    const int p1 = tau - 1;  // The pass at j = 1.
    for (int r = 0; r < kCount; ++r) {
      GeneralCells(current[r], previous[r], before[r], std::max(0, tau - m2), std::min(m1, tau - 2),
                   alpha);
      if (p1 >= 0 && p1 <= m1 && m2 >= 1) {
        current[r][p1] = beta * before[r][p1 - 1] + alpha * previous[r][p1 - 1];
      }
      if (tau <= m1) current[r][tau] = c1[r][m1 - tau] + alpha * previous[r][tau - 1];
      if (tau >= m1) c2[r][tau - m1] = current[r][m1];
      float* const oldest = before[r];
      before[r] = previous[r];
      previous[r] = current[r];
      current[r] = oldest;
    }
  }
}

}  // namespace

void FrequencyTransform(const float* c1, int m1, float* c2, int m2, float alpha,
                        SpectralScratch* scratch) {
  const float* in[] = {c1};
  float* out[] = {c2};
  FrequencyTransforms<1>(in, m1, out, m2, alpha, &scratch->diagonals);
}

namespace {

// The impulse response of a weighted cepstrum kc[k] = k c[k], with h[0] = exp(c0): h[n] = (1 / n)
// times the sum over k = 1 .. min(n, clen - 1) of kc[k] h[n - k], taken from k = 1 up.
void ImpulseResponse(float c0, const float* kc, int clen, float* h, int hlen) {
  h[0] = std::exp(c0);
  for (int n = 1; n < hlen; ++n) {
    float sum = 0;
    const int last = std::min(n, clen - 1);
    for (int k = 1; k <= last; ++k) sum += kc[k] * h[n - k];
    // The quotient is rounded once, the float closest to (1 / n) times the sum; a reciprocal
    // taken first would round twice.
    h[n] = sum / n;
  }
}

// The same for two cepstra side by side. Each sum waits for every addition before it, so two
// independent ones take hardly longer than one.
void TwoImpulseResponses(const float* c0, const float* kc, const float* kc2, int clen, float* h,
                         float* h2, int hlen) {
  h[0] = std::exp(c0[0]);
  h2[0] = std::exp(c0[1]);
  for (int n = 1; n < hlen; ++n) {
    float sum = 0;
    float sum2 = 0;
    const int last = std::min(n, clen - 1);
    for (int k = 1; k <= last; ++k) {
      sum += kc[k] * h[n - k];
      sum2 += kc2[k] * h2[n - k];
    }
    h[n] = sum / n;
    h2[n] = sum2 / n;
  }
}

}  // namespace

void CepstrumToImpulseResponse(const float* c, int clen, float* h, int hlen) {
  // k c[k] is the same in every sum: it is weighed once.
  std::vector<float> kc(clen);
  for (int k = 1; k < clen; ++k) kc[k] = k * c[k];
  ImpulseResponse(c[0], kc.data(), clen, h, hlen);
}

namespace {

// The energies of the impulse responses of `kCount` MLSA filters b[r], measured side by side.
template <int kCount>
void FilterEnergies(const float* const* b, int m, float alpha, SpectralScratch* scratch,
                    float* energy) {
  constexpr int kLength = kImpulseResponseLength;
  std::vector<float>& area = scratch->energy;
  const size_t per_filter = m + 1 + 3 * kLength;
  if (area.size() < kCount * per_filter) area.resize(kCount * per_filter);
  float c0[kCount];
  const float* weighted[kCount];
  float* response[kCount];
  const float* mc[kCount];
  float* cepstrum[kCount];
  for (int r = 0; r < kCount; ++r) {
    float* filter_area = area.data() + r * per_filter;
    BToMc(b[r], filter_area, m, alpha);
    mc[r] = filter_area;
    cepstrum[r] = filter_area + m + 1;
  }
  FrequencyTransforms<kCount>(mc, m, cepstrum, kLength - 1, -alpha, &scratch->diagonals);
  for (int r = 0; r < kCount; ++r) {
    float* kc = cepstrum[r] + kLength;
    for (int k = 1; k < kLength; ++k) kc[k] = k * cepstrum[r][k];
    c0[r] = cepstrum[r][0];
    weighted[r] = kc;
    response[r] = kc + kLength;
  }
  if constexpr (kCount == 1) {
    ImpulseResponse(c0[0], weighted[0], kLength, response[0], kLength);
  } else {
    TwoImpulseResponses(c0, weighted[0], weighted[1], kLength, response[0], response[1], kLength);
  }
  for (int r = 0; r < kCount; ++r) {
    float sum = 0;
    for (int n = 0; n < kLength; ++n) sum += response[r][n] * response[r][n];
    energy[r] = sum;
  }
}

}  // namespace

float FilterEnergy(const float* b, int m, float alpha, SpectralScratch* scratch) {
  const float* filters[] = {b};
  float energy;
  FilterEnergies<1>(filters, m, alpha, scratch, &energy);
  return energy;
}

void GainNormalize(const float* in, float* out, int m, float gamma) {
  if (gamma == 0) {
    std::copy(in + 1, in + m + 1, out + 1);
    out[0] = std::exp(in[0]);
    return;
  }
  const float k = 1 + gamma * in[0];
  for (int i = m; i >= 1; --i) out[i] = in[i] / k;
  out[0] = std::pow(k, 1 / gamma);
}

void GainDenormalize(const float* in, float* out, int m, float gamma) {
  if (gamma == 0) {
    std::copy(in + 1, in + m + 1, out + 1);
    out[0] = std::log(in[0]);
    return;
  }
  const float k = std::copysign(std::pow(std::fabs(in[0]), gamma), in[0]);
  for (int i = m; i >= 1; --i) out[i] = in[i] * k;
  out[0] = (k - 1) / gamma;
}

float FastSine(float x) {
  float a = x + kPiF / 2;
  if (a > kPiF) a -= 2 * kPiF;
  if (std::fabs(a) > kPiF) {
    const int half_turns = static_cast<int>(std::floor(a / kPiF));
    a -= half_turns * kPiF;
    if (half_turns % 2 != 0) a = -a;
  }
  const float y = (1.2732395f - 0.40528473f * std::fabs(a)) * a;
  return 0.225f * (y * std::fabs(y) - y) + y;
}

void LspToLpc::Convert(const float* lsp, float* a, int m) {
  if (fixed_point_) {
    ConvertFixed(lsp, a, m);
  } else {
    ConvertFloat(lsp, a, m);
  }
  // The cascades give the predictor's coefficients with the opposite sign, one place early.
  for (int i = m - 1; i >= 0; --i) a[i + 1] = -a[i];
  a[0] = 1;
}

void LspToLpc::ConvertFloat(const float* lsp, float* a, int m) {
  const LspHalves halves(m);
  if (float_area_.size() < static_cast<size_t>(5 * m + 6)) float_area_.resize(5 * m + 6);
  double* p = float_area_.data();
  double* q = p + halves.sum_sections;
  for (int i = 0; i < halves.sum_sections; ++i) p[i] = -2.0 * std::cos(double{lsp[2 * i]});
  for (int i = 0; i < halves.difference_sections; ++i) {
    q[i] = -2.0 * std::cos(double{lsp[2 * i + 1]});
  }
  LspImpulseResponse<double>(
      halves, p, q, 1.0, q + halves.difference_sections, m,
      [](double x, double y) { return x * y; },
      [a](int k, double sum) { a[k] = static_cast<float>(-0.5 * sum); });
}

void LspToLpc::ConvertFixed(const float* lsp, float* a, int m) {
  const LspHalves halves(m);
  if (fixed_area_.size() < static_cast<size_t>(5 * m + 6)) fixed_area_.resize(5 * m + 6);
  int64_t* p = fixed_area_.data();
  int64_t* q = p + halves.sum_sections;
  const auto to_fixed = [](float omega) {
    return -2 * static_cast<int64_t>(static_cast<double>(FastSine(omega)) * kFixedOne);
  };
  for (int i = 0; i < halves.sum_sections; ++i) p[i] = to_fixed(lsp[2 * i]);
  for (int i = 0; i < halves.difference_sections; ++i) q[i] = to_fixed(lsp[2 * i + 1]);
  LspImpulseResponse<int64_t>(
      halves, p, q, kFixedOne, q + halves.difference_sections, m, FixedProduct,
      [a](int k, int64_t sum) {
        a[k] = static_cast<float>(-std::ldexp(static_cast<double>(sum), -(kFractionBits + 1)));
      });
}

void LspToMgc(const float* lsp, float* mgc, int m, float gamma, int stages, LspToLpc* converter) {
  converter->Convert(lsp + 1, mgc, m);
  mgc[0] = lsp[0] > 0 ? lsp[0] : 0.01f;
  GainDenormalize(mgc, mgc, m, gamma);
  for (int i = m; i >= 1; --i) mgc[i] *= -stages;
}

bool MelCepstrumPostfilter(float* b, float beta, float alpha, int m, SpectralScratch* scratch,
                           float* energy_ratio) {
  REQUIRE_AS(beta >= 0, "enhancement_factor >= 0.0f");
  REQUIRE_AS(m > 1, "mcep_order > 1");
  // The sharpened coefficients do not depend on the first energy, so both energies are measured
  // side by side, from a copy that is sharpened first.
  std::vector<float>& sharp = scratch->sharpened;
  sharp.assign(b, b + m + 1);
  sharp[1] -= beta * alpha * sharp[2];
  for (int k = 2; k <= m; ++k) sharp[k] *= 1 + beta;
  const float* filters[] = {b, sharp.data()};
  float energies[2];
  FilterEnergies<2>(filters, m, alpha, scratch, energies);
  const float before = energies[0];
  const float after = energies[1];
  const float ratio = before / after;
  if (energy_ratio != nullptr) *energy_ratio = ratio;
  std::copy(sharp.begin() + 1, sharp.end(), b + 1);
  b[0] += 0.5f * std::log(ratio);
  return true;
}

bool LspPostfilter(const float* in, float* out, float beta, int iterations, int m) {
  if (in != out) std::copy(in + 1, in + m + 1, out + 1);
  if (beta == 1) return true;
  // Written so that a NaN factor is refused too: it would turn every inner value into NaN and
  // still report success, and the frame would be synthesized from NaN frequencies.
  if (!(beta > 0 && beta <= 1)) {
    FENRA_LOG_ERROR("Postfilter coef beta=%e is out of range (0 < beta <= 1.0)", beta);
    return false;
  }
  for (int pass = 0; pass < iterations; ++pass) {
    float previous = out[1];
    for (int j = 2; j < m; ++j) {
      const float current = out[j];
      const float next = out[j + 1];
      const float d2 = beta * (current - previous);
      const float d1 = beta * (next - current);
      const float weight = d2 * d2 / (d2 * d2 + d1 * d1);
      out[j] = previous + d2 + weight * ((next - d1) - (previous + d2));
      previous = current;
    }
  }
  return true;
}

void LspStabilize(float* v, int n, float spacing) {
  const float gap = static_cast<float>(double{spacing} * kPi / n);
  if (v[n - 1] < 0.1f) {
    v[0] = 0;
    for (int i = 1; i < n; ++i) v[i] = static_cast<float>(i * kPi / n);
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (v[i] < 0) v[i] = -v[i];
    if (v[i] > kPiF) v[i] = 2 * kPiF - v[i];
  }
  for (int i = 1; i < n; ++i) {
    if (v[i] < v[i - 1]) std::swap(v[i], v[i - 1]);
  }
  constexpr int kMaxPasses = 100;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    bool changed = false;
    for (int j = 1; j < n; ++j) {
      if (gap - (v[j] - v[j - 1]) > 1e-15f) {
        const float lower = v[j - 1];
        v[j - 1] = v[j] - gap;
        v[j] = lower + gap;
        changed = true;
      }
    }
    if (v[0] < gap) {
      const float top = v[n - 1];
      const float t = (top - gap) / (top - v[0]);
      for (int i = 0; i < n - 1; ++i) v[i] = (1 - t) * top + t * v[i];
      changed = true;
    }
    if (!changed) break;
  }
}

}  // namespace speech::fenra
