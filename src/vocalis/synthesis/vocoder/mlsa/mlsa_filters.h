// The per-sample synthesis filters of mel-cepstra and generalized mel-cepstra.
//
// The MLSA filter approximates exp(sum of b[m] * Phi_m(z)), Phi_m being the warped basis of the
// MLSA coefficients, by a Pade approximant of exp applied to two cascaded sections: one for b[1]
// alone, one for b[2..m]. The approximation is close when the cepstrum is mild.
#pragma once

namespace speech::fenra {

inline constexpr int kPadeOrder = 5;

// The delays that MlsaFilter needs for order m and Pade order `pade`.
constexpr int MlsaDelayCount(int m, int pade) { return 3 * (pade + 1) + pade * (m + 2); }

// The coefficients of Pade order `pade` (0 to 5), pade + 1 of them.
const float* PadeRow(int pade);

// Filters one sample through the MLSA filter b[0..m]; b[0], the gain, is not applied. `delays`
// holds MlsaDelayCount(m, pade) values, zero at the start.
float MlsaFilter(float x, const float* b, int m, float alpha, int pade, float* delays);

// One all-pole stage of the generalized filter, with its own m + 1 delays.
float MglsaStage(float x, const float* b, int m, float alpha, float* delays);

}  // namespace speech::fenra
