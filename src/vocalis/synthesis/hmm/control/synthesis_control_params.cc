#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"

#include <cmath>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {
namespace {

// Readers of one setting: a missing key leaves the field as it was.

void ReadFloat(const TreeMap& map, const char* key, float* field) {
  if (const Val* value = map.Find(key)) *field = value->AsFloat();  // Integers convert.
}

void ReadInt(const TreeMap& map, const char* key, int* field) {
  if (const Val* value = map.Find(key)) *field = value->AsInt();
}

// Only a boolean value reads as true.
void ReadBool(const TreeMap& map, const char* key, bool* field) {
  if (const Val* value = map.Find(key)) *field = value->type() == Val::TYPE_BOOL && value->AsBool();
}

// Any non-zero number, or a true boolean, switches these on. They go by the value, not by the
// first byte of its storage, which would take an integer 256 for false.
void ReadSwitch(const TreeMap& map, const char* key, bool* field) {
  if (const Val* value = map.Find(key)) *field = value->AsBool();
}

void ReadString(const TreeMap& map, const char* key, std::string* field) {
  if (const Val* value = map.Find(key)) *field = value->AsString();
}

// A NaN lies in no range: passed on, it would turn every duration and F0 value into NaN. The
// plain comparisons of the GV settings refuse a NaN too, which would make the GV trajectories NaN.
bool InRange(float value, float low, float high) { return value >= low && value <= high; }

}  // namespace

ExcitationType ExcitationTypeFromName(const std::string& name) {
  if (name == "ap_embedded") return kExcitationEmbedded;
  if (name == "ap_embedded_pulses") return kExcitationEmbeddedPulses;
  if (name == "lumeth_mcep") return kExcitationLumethMcep;
  if (name == "lumeth_mcep_band_ap") return kExcitationLumethMcepBandAp;
  if (name == "lumeth_mlsp_band_ap") return kExcitationLumethMlspBandAp;
  return kExcitationPulseNoise;
}

SynthesisControlParams::SynthesisControlParams(const VoiceSignal& voice,
                                               const TreeMap& configuration)
    : sample_rate(voice.sample_rate),
      frame_period(voice.frame_period),
      alpha(voice.frequency_warping),
      gamma_stage(voice.gamma_stage),
      gamma(voice.gamma_stage != 0 ? -1.0f / voice.gamma_stage : 0.0f) {
  if (const Val* hybrid = configuration.Find("hybrid_type")) {
    tamsel_hybrid = hybrid->AsString() == "tamsel";
  }
  if (const Val* units = configuration.Find("unit_type"))
    phone_units = units->AsString() == "phone";

  const Val* hmms_value = configuration.Find("hmms");
  const TreeMap* hmms = hmms_value != nullptr ? hmms_value->AsMap() : nullptr;
  if (hmms == nullptr) return;
  const TreeMap& map = *hmms;
  ReadFloat(map, "alpha", &alpha);
  ReadFloat(map, "dur_factor", &dur_factor);
  ReadFloat(map, "multiply_f0", &multiply_f0);
  ReadFloat(map, "add_f0", &add_f0);
  ReadFloat(map, "varscale_f0", &varscale_f0);
  ReadFloat(map, "postfilter_coef", &postfilter_coef);
  ReadFloat(map, "uv_threshold", &uv_threshold);
  ReadFloat(map, "total_length_secs", &total_length_secs);
  ReadBool(map, "use_state_align", &use_state_align);
  ReadBool(map, "use_phone_align", &use_phone_align);
  ReadBool(map, "use_gv", &use_gv);
  ReadFloat(map, "mcep_gvweight", &mcep_gvweight);
  ReadFloat(map, "lf0_gvweight", &lf0_gvweight);
  ReadFloat(map, "me_gvweight", &me_gvweight);
  ReadInt(map, "gv_max_steps", &gv_max_steps);
  ReadFloat(map, "gv_step_size", &gv_step_size);
  ReadFloat(map, "sils_duration", &sils_duration);
  ReadBool(map, "save_gen_params", &save_gen_params);
  ReadBool(map, "no_vocoder", &no_vocoder);
  ReadBool(map, "verbose", &verbose);
  if (const Val* excitation = map.Find("excitation_type")) {
    excitation_type = ExcitationTypeFromName(excitation->AsString());
  }
  ReadBool(map, "mcep_wlf", &mcep_wlf);
  ReadInt(map, "wlf_filter_order", &wlf_filter_order);
  ReadInt(map, "wlf_conversion_fft_order", &wlf_conversion_fft_order);
  ReadBool(map, "process_silences", &process_silences);
  ReadFloat(map, "output_gain", &output_gain);
  ReadSwitch(map, "apply_low_shelf_equalizer", &apply_low_shelf_equalizer);
  ReadString(map, "dynamic_range_compression_type", &dynamic_range_compression_type);
  ReadSwitch(map, "use_linear_ap", &use_linear_ap);
  ReadSwitch(map, "fast_lsp2lpc", &fast_lsp2lpc);
  ReadInt(map, "num_pf_iter", &num_pf_iter);
  ReadInt(map, "num_rls_delay_frame", &num_rls_delay_frame);
  ReadBool(map, "cmllr_accurate_cov_diag", &cmllr_accurate_cov_diag);
  ReadFloat(map, "lumeth_maximum_voiced_frequency", &lumeth_maximum_voiced_frequency);
  ReadFloat(map, "lumeth_aperiodicity_boost", &lumeth_aperiodicity_boost);
  ReadFloat(map, "lumeth_modulation_factor", &lumeth_modulation_factor);
  if (const Val* decibels = map.Find("lumeth_unvoiced_scale_factor")) {
    lumeth_unvoiced_scale_factor = std::pow(10.0f, 0.05f * decibels->AsFloat());
  }
  ReadFloat(map, "lumeth_phase_dispersion", &lumeth_phase_dispersion);
}

bool SynthesisControlParams::UpdateFromRequest(const TreeMap& request) {
  ReadFloat(request, "output_gain", &output_gain);
  ReadString(request, "dynamic_range_compression_type", &dynamic_range_compression_type);
  if (const Val* hmms_value = request.Find("hmms")) {
    if (const TreeMap* hmms = hmms_value->AsMap()) {
      ReadFloat(*hmms, "dur_factor", &dur_factor);
      ReadFloat(*hmms, "multiply_f0", &multiply_f0);
      ReadFloat(*hmms, "add_f0", &add_f0);
    }
  }
  return Validate();
}

bool SynthesisControlParams::Validate() const {
  struct Check {
    bool passes;
    const char* message;
  };
  const Check checks[] = {
      {InRange(dur_factor, -7.0f, 7.0f),
       "invalid scaling duration factor (should be in [-7.0; 7.0])"},
      {InRange(multiply_f0, 0.0f, 5.0f),
       "invalid f0 multiplication factor (should be in [0.0; 5.0])"},
      {InRange(add_f0, 0.0f, 100.0f), "invalid f0 addition factor (should be in [0.0; 100.0])"},
      {InRange(postfilter_coef, -1.0f, 1.0f),
       "invalid postfilter coefficient (should be in [-1.0; 1.0])"},
      {InRange(uv_threshold, 0.0f, 1.0f), "invalid voiced thresholding (should be in [0.0; 1.0])"},
      {InRange(total_length_secs, 0.0f, 30.0f), "invalid duration (max duration is 30 seconds)"},
      {gv_max_steps >= 0, "invalid max number of GV steps (> 0)"},
      {gv_step_size >= 0, "negative GV step size"},
      {mcep_gvweight >= 0, "negative MCEP GV weight size"},
      {lf0_gvweight >= 0, "negative F0 GV weight size"},
      {me_gvweight >= 0, "negative ME GV weight size"},
      {excitation_type != kExcitationInvalid, "unknown excitation type"},
      {wlf_conversion_fft_order == 64 || wlf_conversion_fft_order == 128 ||
           wlf_conversion_fft_order == 256 || wlf_conversion_fft_order == 512,
       "invalid warped lattice filter conversion FFT order"},
      // The lattice's last stage reads the coefficient before it: with fewer than two it would
      // read outside them on every sample. A generalized-cepstrum voice never filters through
      // the lattice, so its order does not matter there.
      {!mcep_wlf || gamma_stage != 0 || wlf_filter_order >= 2,
       "invalid warped lattice filter order (should be at least 2)"},
      {InRange(output_gain, -10.0f, 10.0f), "output_gain out of range"},
      {num_pf_iter >= 1 && num_pf_iter <= 5,
       "Number of postfilter iterations should be in between 1 and 5"},
      {num_rls_delay_frame > 0, "Number of RLS delay frames should be larger than 0"},
  };
  for (const Check& check : checks) {
    if (!check.passes) {
      FENRA_LOG_ERROR("%s", check.message);
      return false;
    }
  }
  return true;
}

MlsaSettings SynthesisControlParams::ToMlsaSettings() const {
  MlsaSettings settings;
  settings.alpha = alpha;
  settings.gamma = gamma;
  settings.postfilter_coef = postfilter_coef;
  settings.mcep_wlf = mcep_wlf;
  settings.wlf_filter_order = wlf_filter_order;
  settings.wlf_conversion_fft_order = wlf_conversion_fft_order;
  settings.output_gain = output_gain;
  settings.apply_low_shelf_equalizer = apply_low_shelf_equalizer;
  settings.dynamic_range_compression_type = dynamic_range_compression_type;
  settings.fast_lsp2lpc = fast_lsp2lpc;
  settings.num_pf_iter = num_pf_iter;
  return settings;
}

}  // namespace speech::fenra::hmm
