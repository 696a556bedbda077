// The settings that steer one HMM synthesis: the voice's signal constants, the prosody controls,
// parameter generation, the excitation and vocoder choices and the output stage. Built from the
// voice and the synthesizer's configuration, optionally updated from one request, and validated
// before use.
#pragma once

#include <string>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/vocoder/mlsa/mlsa_vocoder.h"

namespace speech::fenra::hmm {

// What a voice file's header says about its signal.
struct VoiceSignal {
  int sample_rate = 16000;          // Hz.
  int frame_period = 80;            // Samples per frame.
  float frequency_warping = 0.42f;  // All-pass warping factor.
  int gamma_stage = 0;              // Generalized-cepstrum stages, 0 for mel-cepstra.
};

// The excitation kinds, as "excitation_type" names them.
enum ExcitationType : int {
  kExcitationEmbedded = 0,          // "ap_embedded"
  kExcitationEmbeddedPulses = 1,    // "ap_embedded_pulses"
  kExcitationPulseNoise = 2,        // any other text
  kExcitationInvalid = 3,           // Validate refuses it.
  kExcitationLumethMcep = 4,        // "lumeth_mcep"
  kExcitationLumethMcepBandAp = 5,  // "lumeth_mcep_band_ap"
  kExcitationLumethMlspBandAp = 6,  // "lumeth_mlsp_band_ap"
};

ExcitationType ExcitationTypeFromName(const std::string& name);

struct SynthesisControlParams {
  // The defaults, with no voice.
  SynthesisControlParams() = default;

  // Takes the voice's signal constants, then the configuration: "hybrid_type" and "unit_type" at
  // its top level, every other key from its "hmms" map. A missing key keeps its default, and a
  // value of the wrong type reads as described in the .cc. Nothing is validated here.
  SynthesisControlParams(const VoiceSignal& voice, const TreeMap& configuration);

  // Takes "output_gain" and "dynamic_range_compression_type" from the request's settings, and
  // "dur_factor", "multiply_f0" and "add_f0" from their "hmms" map; then validates.
  bool UpdateFromRequest(const TreeMap& request);

  // False, after an ERROR line naming the first setting out of range. NaN is out of every range.
  bool Validate() const;

  // What the vocoder reads of these settings.
  MlsaSettings ToMlsaSettings() const;

  int sample_rate = 16000;
  int frame_period = 80;
  float alpha = 0.42f;
  int gamma_stage = 0;
  float gamma = 0;  // -1 / gamma_stage, or 0.

  float dur_factor = 0;      // Duration scaling, within [-7, 7].
  float multiply_f0 = 1.0f;  // F0 multiplier.
  float add_f0 = 0;          // F0 offset, Hz.
  float varscale_f0 = 1.0f;
  float postfilter_coef = 0.4f;  // Spectral postfilter beta.
  float uv_threshold = 0.5f;     // Voicing threshold.
  float total_length_secs = 0;   // Requested utterance length; 0 leaves it free.
  bool use_state_align = false;
  bool use_phone_align = false;

  bool use_gv = false;  // Global variance.
  float mcep_gvweight = 1.0f;
  float lf0_gvweight = 0.7f;
  float me_gvweight = 0.7f;
  int gv_max_steps = 25;
  float gv_step_size = 0.25f;

  float sils_duration = 200;
  bool tamsel_hybrid = false;  // "hybrid_type" is "tamsel".
  bool phone_units = true;     // "unit_type" is "phone" (or absent).
  bool save_gen_params = false;
  bool no_vocoder = false;
  bool verbose = false;
  int excitation_type = kExcitationPulseNoise;

  bool mcep_wlf = false;  // Filter through the warped lattice.
  int wlf_filter_order = 40;
  int wlf_conversion_fft_order = 256;
  bool process_silences = false;
  float output_gain = 1.0f;
  bool apply_low_shelf_equalizer = false;
  std::string dynamic_range_compression_type = "non";
  bool use_linear_ap = false;
  bool fast_lsp2lpc = true;
  int num_pf_iter = 2;
  int num_rls_delay_frame = 2;  // Look-ahead of the streaming parameter generation.
  bool cmllr_accurate_cov_diag = false;

  float lumeth_maximum_voiced_frequency = 5200;  // Hz.
  float lumeth_aperiodicity_boost = 10;
  float lumeth_modulation_factor = 0.5f;
  float lumeth_unvoiced_scale_factor = 1.0f;  // Linear; the setting is in dB.
  float lumeth_phase_dispersion = 0.25f;
};

}  // namespace speech::fenra::hmm
