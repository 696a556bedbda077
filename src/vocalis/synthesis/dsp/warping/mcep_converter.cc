#include "vocalis/synthesis/dsp/warping/mcep_converter.h"

#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/pi.h"
#include "vocalis/synthesis/dsp/warping/cepstral_basis.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/fenra/engine/dsp/frequency_warping/mcep_converter"

namespace speech::fenra {

bool McepConverter::Initialize(int freq_size, int mcep_size, float alpha) {
  // A grid needs both ends to have a step, and the matrices a size that is not negative: without
  // these the step would divide by zero and the matrices be given a negative size. No coefficients
  // at all give empty matrices.
  REQUIRE_GE(freq_size, 2);
  REQUIRE_GE(mcep_size, 0);
  const auto step = static_cast<float>(kPi / (freq_size - 1));
  std::vector<float> frequencies(freq_size);
  for (int i = 0; i < freq_size; ++i) frequencies[i] = i * step;

  // The warping keeps its absolute value here too: only cosines of its multiples are used, and they
  // are the same for either sign.
  cc_lm_ = CepstralBasis(frequencies, mcep_size, alpha);
  REQUIRE_EQ(cc_lm_.cols(), mcep_size);
  REQUIRE_EQ(cc_lm_.rows(), freq_size);
  cc_ml_ = CepstralFit<float>(cc_lm_, frequencies, alpha);
  REQUIRE_EQ(cc_ml_.rows(), mcep_size);
  REQUIRE_EQ(cc_ml_.cols(), freq_size);
  return true;
}

}  // namespace speech::fenra
