#include "vocalis/synthesis/vocoder/excitation/excitation_type.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {

ExcitationType ParseExcitationType(std::string_view text) {
  if (text == "ap_embedded") return kCosineMixedExcitation;
  if (text == "ap_embedded_pulses") return kPulseMixedExcitation;
  if (text == "lumeth_mcep") return kLumethMcep;
  if (text == "lumeth_mcep_band_ap") return kLumethMcepBandAp;
  if (text == "lumeth_mlsp_band_ap") return kLumethMlspBandAp;
  return kPulseNoiseExcitation;
}

int DspApFFTSize(int sample_rate) {
  if (sample_rate == 16000) return 512;
  if (sample_rate == 22050 || sample_rate == 44100) return 2048;
  FENRA_LOG_ERROR("No matching DspApFFTSize for stated sample_rate");
  return 0;
}

}  // namespace speech::fenra
