#include "vocalis/synthesis/vocoder/mlsa/mlsa_filters.h"

#include <algorithm>

namespace speech::fenra {
namespace {

// Row L starts at L * (L + 1) / 2. Below order 4 the approximant is the identity.
constexpr float kPade[] = {
    1,                                                                      // L = 0
    1, 0,                                                                   // L = 1
    1, 0,          0,                                                       // L = 2
    1, 0,          0,          0,                                           // L = 3
    1, 0.4999273f, 0.1067005f, 0.01170221f, 0.0005656279f,                  // L = 4
    1, 0.4999391f, 0.1107098f, 0.01369984f, 0.0009564853f, 0.00003041721f,  // L = 5
};

// The terms of the approximant enter the output with alternating signs: odd terms add.
void Accumulate(int i, float v, float* x, float* out) {
  *x += (i & 1) ? v : -v;
  *out += v;
}

// The section of b[1]: one warped delay per Pade term.
float FirstSection(float x, float b1, float alpha, int pade, const float* row, float* d) {
  const float a = 1 - alpha * alpha;
  float* terms = d + pade + 1;
  float out = 0;
  for (int i = pade; i >= 1; --i) {
    d[i] = a * terms[i - 1] + alpha * d[i];
    terms[i] = d[i] * b1;
    Accumulate(i, terms[i] * row[i], &x, &out);
  }
  terms[0] = x;
  return out + x;
}

// The section of b[2..m]: one warped FIR filter of m + 2 delays per Pade term. Each filter takes
// the previous sample's output of the one before, so all of them run side by side, which hides
// the latency of their recurrences.
template <int kPade>
float SecondSection(float x, const float* b, int m, float alpha, const float* row, float* d) {
  const float a = 1 - alpha * alpha;
  const int stride = m + 2;
  float* terms = d + kPade * stride;
  float y[kPade];
  float previous[kPade];  // e[j - 1], already updated in this pass.
  float* e[kPade];
#pragma GCC unroll 8
  for (int c = 0; c < kPade; ++c) {
    e[c] = d + c * stride;
    e[c][0] = terms[c];
    e[c][1] = a * e[c][0] + alpha * e[c][1];
    previous[c] = e[c][1];
    y[c] = 0;
  }
  for (int j = 2; j <= m; ++j) {
    const float bj = b[j];
#pragma GCC unroll 8
    for (int c = 0; c < kPade; ++c) {
      const float current = e[c][j] + alpha * (e[c][j + 1] - previous[c]);
      e[c][j] = current;
      previous[c] = current;
      y[c] += current * bj;
    }
  }
  for (int c = 0; c < kPade; ++c) std::copy_backward(e[c] + 1, e[c] + m + 1, e[c] + m + 2);
  float out = 0;
  for (int i = kPade; i >= 1; --i) {
    terms[i] = y[i - 1];
    Accumulate(i, terms[i] * row[i], &x, &out);
  }
  terms[0] = x;
  return out + x;
}

template <>
float SecondSection<0>(float x, const float*, int, float, const float*, float* d) {
  d[0] = x;
  return x;
}

}  // namespace

const float* PadeRow(int pade) { return kPade + pade * (pade + 1) / 2; }

float MlsaFilter(float x, const float* b, int m, float alpha, int pade, float* delays) {
  const float* row = PadeRow(pade);
  x = FirstSection(x, b[1], alpha, pade, row, delays);
  float* second = delays + 2 * (pade + 1);
  switch (pade) {
    case 5:
      return SecondSection<5>(x, b, m, alpha, row, second);
    case 4:
      return SecondSection<4>(x, b, m, alpha, row, second);
    case 3:
      return SecondSection<3>(x, b, m, alpha, row, second);
    case 2:
      return SecondSection<2>(x, b, m, alpha, row, second);
    case 1:
      return SecondSection<1>(x, b, m, alpha, row, second);
    default:
      return SecondSection<0>(x, b, m, alpha, row, second);
  }
}

float MglsaStage(float x, const float* b, int m, float alpha, float* delays) {
  float* d = delays;
  float y = d[0] * b[1];
  for (int i = 1; i < m; ++i) {
    d[i] += alpha * (d[i + 1] - d[i - 1]);
    y += d[i] * b[i + 1];
  }
  x -= y;
  for (int i = m; i > 0; --i) d[i] = d[i - 1];
  d[0] = alpha * d[0] + (1 - alpha * alpha) * x;
  return x;
}

}  // namespace speech::fenra
