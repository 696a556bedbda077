// The excitation signals that HMM voices can ask for, and the analysis sizes that go with them.
#pragma once

#include <string_view>

namespace speech::fenra {

// The values of the synthesis setting "excitation_type".
enum ExcitationType : int {
  kCosineMixedExcitation = 0,  // "ap_embedded"
  kPulseMixedExcitation = 1,   // "ap_embedded_pulses"
  kPulseNoiseExcitation = 2,   // the default, and any other text
  kInvalidExcitation = 3,      // never parsed; validation refuses it
  kLumethMcep = 4,             // "lumeth_mcep": the harmonic vocoder on mel-cepstra
  kLumethMcepBandAp = 5,       // "lumeth_mcep_band_ap"
  kLumethMlspBandAp = 6,       // "lumeth_mlsp_band_ap"
};

ExcitationType ParseExcitationType(std::string_view text);

// The FFT size of the aperiodicity analysis at a sampling rate; 0, after an ERROR line, for a rate
// without one.
int DspApFFTSize(int sample_rate);

}  // namespace speech::fenra
