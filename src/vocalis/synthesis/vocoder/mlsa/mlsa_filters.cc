#include "vocalis/synthesis/vocoder/mlsa/mlsa_filters.h"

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

// The warped FIR filter of b[2..m], with m + 2 delays.
float WarpedFir(float u, const float* b, int m, float alpha, float* e) {
  e[0] = u;
  e[1] = (1 - alpha * alpha) * e[0] + alpha * e[1];
  float y = 0;
  for (int j = 2; j <= m; ++j) {
    e[j] += alpha * (e[j + 1] - e[j - 1]);
    y += e[j] * b[j];
  }
  for (int j = m + 1; j > 1; --j) e[j] = e[j - 1];
  return y;
}

// The section of b[2..m]: one warped FIR filter per Pade term.
float SecondSection(float x, const float* b, int m, float alpha, int pade, const float* row,
                    float* d) {
  float* terms = d + pade * (m + 2);
  float out = 0;
  for (int i = pade; i >= 1; --i) {
    terms[i] = WarpedFir(terms[i - 1], b, m, alpha, d + (i - 1) * (m + 2));
    Accumulate(i, terms[i] * row[i], &x, &out);
  }
  terms[0] = x;
  return out + x;
}

}  // namespace

const float* PadeRow(int pade) { return kPade + pade * (pade + 1) / 2; }

float MlsaFilter(float x, const float* b, int m, float alpha, int pade, float* delays) {
  const float* row = PadeRow(pade);
  x = FirstSection(x, b[1], alpha, pade, row, delays);
  return SecondSection(x, b, m, alpha, pade, row, delays + 2 * (pade + 1));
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
