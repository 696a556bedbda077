#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"

namespace speech::fenra::hmm {
namespace {

using ::testing::HasSubstr;

TreeMap Parsed(const std::string& line) {
  TreeMap map;
  EXPECT_TRUE(TreeMap::ParseDefinitions(line, &map));
  return map;
}

constexpr VoiceSignal kVoice = {22050, 110, 0.55f, 2};

TEST(SynthesisControlParamsTest, WithoutHmmsOnlyTheVoiceAndTheTopLevelKeysCount) {
  SynthesisControlParams params(
      kVoice, Parsed("hybrid_type \"tamsel\" ; unit_type \"diphone\" ; dur_factor 3 ;"));
  EXPECT_EQ(params.sample_rate, 22050);
  EXPECT_EQ(params.frame_period, 110);
  EXPECT_FLOAT_EQ(params.alpha, 0.55f);
  EXPECT_FLOAT_EQ(params.gamma, -0.5f);
  EXPECT_TRUE(params.tamsel_hybrid);
  EXPECT_FALSE(params.phone_units);
  EXPECT_EQ(params.dur_factor, 0);  // Only read under "hmms".
  EXPECT_EQ(params.excitation_type, kExcitationPulseNoise);
  EXPECT_TRUE(params.Validate());

  EXPECT_TRUE(SynthesisControlParams(kVoice, TreeMap()).phone_units);
}

TEST(SynthesisControlParamsTest, ReadsTheHmmsSettings) {
  SynthesisControlParams params(
      kVoice, Parsed("hmms.alpha 0.3 ; hmms.dur_factor 2 ; hmms.gv_max_steps 7 ; "
                     "hmms.use_gv TRUE ; hmms.verbose 1 ; hmms.excitation_type \"lumeth_mcep\" ; "
                     "hmms.apply_low_shelf_equalizer 1 ; hmms.fast_lsp2lpc 0 ; "
                     "hmms.dynamic_range_compression_type \"adaptive\" ; "
                     "hmms.lumeth_unvoiced_scale_factor -20 ;"));
  EXPECT_FLOAT_EQ(params.alpha, 0.3f);
  EXPECT_FLOAT_EQ(params.dur_factor, 2);  // An integer reads as a float.
  EXPECT_EQ(params.gv_max_steps, 7);
  EXPECT_TRUE(params.use_gv);
  EXPECT_FALSE(params.verbose);  // Boolean settings want a boolean.
  EXPECT_EQ(params.excitation_type, kExcitationLumethMcep);
  EXPECT_TRUE(params.apply_low_shelf_equalizer);
  EXPECT_FALSE(params.fast_lsp2lpc);
  EXPECT_FLOAT_EQ(params.lumeth_unvoiced_scale_factor, 0.1f);

  MlsaSettings mlsa = params.ToMlsaSettings();
  EXPECT_FLOAT_EQ(mlsa.alpha, 0.3f);
  EXPECT_FLOAT_EQ(mlsa.gamma, -0.5f);
  EXPECT_EQ(mlsa.dynamic_range_compression_type, "adaptive");
  EXPECT_TRUE(mlsa.apply_low_shelf_equalizer);
}

TEST(SynthesisControlParamsTest, NamesTheExcitations) {
  EXPECT_EQ(ExcitationTypeFromName("ap_embedded"), kExcitationEmbedded);
  EXPECT_EQ(ExcitationTypeFromName("ap_embedded_pulses"), kExcitationEmbeddedPulses);
  EXPECT_EQ(ExcitationTypeFromName("cosine"), kExcitationPulseNoise);
  EXPECT_EQ(ExcitationTypeFromName("lumeth_mcep_band_ap"), kExcitationLumethMcepBandAp);
  EXPECT_EQ(ExcitationTypeFromName("lumeth_mlsp_band_ap"), kExcitationLumethMlspBandAp);
}

TEST(SynthesisControlParamsTest, ValidatesEachRange) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    void (*change)(SynthesisControlParams&);
    const char* error;  // Null when it passes.
  };
  const Case cases[] = {
      {[](SynthesisControlParams& p) { p.dur_factor = 7; }, nullptr},
      {[](SynthesisControlParams& p) { p.dur_factor = -7; }, nullptr},
      {[](SynthesisControlParams& p) { p.dur_factor = 7.01f; }, "invalid scaling duration"},
      {[](SynthesisControlParams& p) { p.dur_factor = kNaN; }, "invalid scaling duration"},
      {[](SynthesisControlParams& p) { p.multiply_f0 = kNaN; }, "f0 multiplication"},
      {[](SynthesisControlParams& p) { p.add_f0 = 100; }, nullptr},
      {[](SynthesisControlParams& p) { p.add_f0 = -1; }, "f0 addition"},
      {[](SynthesisControlParams& p) { p.postfilter_coef = 1.1f; }, "postfilter coefficient"},
      {[](SynthesisControlParams& p) { p.uv_threshold = kNaN; }, "voiced thresholding"},
      {[](SynthesisControlParams& p) { p.total_length_secs = 30; }, nullptr},
      {[](SynthesisControlParams& p) { p.total_length_secs = 30.5f; }, "max duration is 30"},
      {[](SynthesisControlParams& p) { p.gv_max_steps = 0; }, nullptr},
      {[](SynthesisControlParams& p) { p.gv_max_steps = -1; }, "GV steps"},
      {[](SynthesisControlParams& p) { p.gv_step_size = kNaN; }, "negative GV step size"},
      {[](SynthesisControlParams& p) { p.lf0_gvweight = -1; }, "negative F0 GV weight"},
      {[](SynthesisControlParams& p) { p.excitation_type = kExcitationInvalid; }, "unknown exc"},
      {[](SynthesisControlParams& p) { p.wlf_conversion_fft_order = 1024; }, "FFT order"},
      {[](SynthesisControlParams& p) { p.mcep_wlf = true, p.wlf_filter_order = 2; }, nullptr},
      {[](SynthesisControlParams& p) { p.mcep_wlf = true, p.wlf_filter_order = 1; },
       "invalid warped lattice filter order (should be at least 2)"},
      {[](SynthesisControlParams& p) { p.mcep_wlf = true, p.wlf_filter_order = -3; },
       "lattice filter order"},
      {[](SynthesisControlParams& p) { p.wlf_filter_order = 0; }, nullptr},  // lattice unused
      // A generalized-cepstrum voice filters without the lattice, whatever mcep_wlf says.
      {[](SynthesisControlParams& p) {
         p.mcep_wlf = true, p.wlf_filter_order = 1, p.gamma_stage = 1;
       },
       nullptr},
      {[](SynthesisControlParams& p) { p.output_gain = kNaN; }, "output_gain out of range"},
      {[](SynthesisControlParams& p) { p.num_pf_iter = 0; }, "postfilter iterations"},
      {[](SynthesisControlParams& p) { p.num_pf_iter = 6; }, "postfilter iterations"},
      {[](SynthesisControlParams& p) { p.num_rls_delay_frame = 0; }, "RLS delay frames"},
  };
  EngineLogCapture log;
  for (const Case& c : cases) {
    SynthesisControlParams params;
    c.change(params);
    EXPECT_EQ(params.Validate(), c.error == nullptr) << (c.error ? c.error : "");
    if (c.error != nullptr) {
      EXPECT_THAT(log.Take(), HasSubstr(c.error));
    }
  }
}

TEST(SynthesisControlParamsTest, UpdatesFromARequest) {
  SynthesisControlParams params;
  EXPECT_TRUE(params.UpdateFromRequest(
      Parsed("output_gain 2 ; hmms.dur_factor -1 ; hmms.multiply_f0 1.5 ; hmms.use_gv TRUE ;")));
  EXPECT_FLOAT_EQ(params.output_gain, 2);
  EXPECT_FLOAT_EQ(params.dur_factor, -1);
  EXPECT_FLOAT_EQ(params.multiply_f0, 1.5f);
  EXPECT_FALSE(params.use_gv);  // Not a request setting.

  EngineLogCapture log;
  EXPECT_FALSE(params.UpdateFromRequest(Parsed("hmms.add_f0 200 ;")));
  EXPECT_THAT(log.Take(), HasSubstr("f0 addition"));
}

}  // namespace
}  // namespace speech::fenra::hmm
