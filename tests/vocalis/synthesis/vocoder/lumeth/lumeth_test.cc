// The samplers and the vocoder, end to end on constant frames.
#include "vocalis/synthesis/vocoder/lumeth/lumeth.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"
#include "vocalis/synthesis/dsp/allpass_warping.h"

namespace speech::fenra {
namespace {

using testing::HasSubstr;

constexpr int kRate = 16000;
constexpr int kFramePeriod = 80;
const std::vector<float> kMcep = {std::log(1000.0f), 0.6f, -0.3f, 0.2f, -0.1f, 0.05f};
const std::vector<float> kPeriodicBands(5, -60);

const LumethPrerequisiteData& Tables() {
  static const LumethPrerequisiteData* tables = [] {
    auto* data = new LumethPrerequisiteData;
    data->Initialize(kRate, kMcep.size());
    return data;
  }();
  return *tables;
}

// Plain harmonics: no postfilter, no noise, no equaliser or compressor.
LumethParams PlainParams() {
  LumethParams params;
  params.set_maximum_voiced_frequency(8000);
  params.set_use_noise_modulation(false);
  params.set_postfilter_factor(0);
  params.set_dynamic_range_compression(LumethParams::NO_COMPRESSION);
  params.set_apply_low_shelf_equalizer(false);
  return params;
}

template <typename F0>
std::vector<float> SynthesizeContour(Lumeth* lumeth, int frames, F0 f0) {
  std::vector<float> samples;
  std::vector<float> piece;
  for (int i = 0; i < frames; ++i) {
    EXPECT_TRUE(lumeth->PushFrameParameters(kMcep, {}, kPeriodicBands, f0(i)));
    do {
      EXPECT_TRUE(lumeth->PullFrameWaveform(&piece));
      samples.insert(samples.end(), piece.begin(), piece.end());
    } while (!piece.empty());
  }
  return samples;
}

std::vector<float> Synthesize(Lumeth* lumeth, int frames, float f0) {
  return SynthesizeContour(lumeth, frames, [f0](int) { return f0; });
}

TEST(Lumeth, ConstantFrameGivesTheEnvelopeAtTheHarmonics) {
  Lumeth lumeth;
  ASSERT_TRUE((LumethCreator<SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>(
      Tables(), kFramePeriod, kRate, 0, &lumeth)));
  ASSERT_TRUE(lumeth.SetParams(PlainParams()));
  const std::vector<float> samples = Synthesize(&lumeth, 60, 100);
  ASSERT_GE(samples.size(), 4000u);

  // Ten periods of 100 Hz from the steady middle.
  constexpr int kStart = 1600;
  constexpr int kLength = 1600;
  const float alpha = Tables().mel_warper().get_freq_warp_factor();
  for (int k = 1; k <= 79; k += 6) {
    std::complex<double> sum = 0;
    for (int n = 0; n < kLength; ++n) {
      sum += double{samples[kStart + n]} * std::polar(1.0, -2 * M_PI * k * n / 160);
    }
    const double measured = 2 * std::abs(sum) / kLength;
    const double warped = AllpassWarpFrequency(2 * M_PI * k / 160, alpha);
    double log_amplitude = 0;
    for (size_t j = 0; j < kMcep.size(); ++j) log_amplitude += kMcep[j] * std::cos(j * warped);
    // Harmonics above the fundamental have the gain 1.5; all are scaled by sqrt(f0 / nyquist).
    const double expected = std::exp(log_amplitude) * std::sqrt(100.0 / 8000) * (k == 1 ? 1 : 1.5);
    EXPECT_NEAR(measured / expected, 1, 0.01) << k;
  }
  // Every period of 100 Hz is 160 samples long.
  const std::vector<int>& ends = lumeth.period_ends();
  ASSERT_GE(ends.size(), 10u);
  EXPECT_EQ(ends[0], 159);
  for (size_t i = 1; i < ends.size(); ++i) EXPECT_EQ(ends[i] - ends[i - 1], 160);
}

TEST(Lumeth, DurationFactorStretchesTimeAtTheSamePitch) {
  std::vector<size_t> lengths;
  for (const float factor : {1.0f, 2.0f, 0.25f}) {
    Lumeth lumeth;
    ASSERT_TRUE((LumethCreator<SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>(
        Tables(), kFramePeriod, kRate, 0, &lumeth)));
    ASSERT_TRUE(lumeth.SetParams(PlainParams()));
    ASSERT_TRUE(lumeth.SetDurationScalingFactor(factor));
    lengths.push_back(Synthesize(&lumeth, 100, 125).size());
    const std::vector<int>& ends = lumeth.period_ends();
    for (size_t i = 1; i < ends.size(); ++i) EXPECT_EQ(ends[i] - ends[i - 1], 128);
  }
  EXPECT_NEAR(static_cast<double>(lengths[1]) / lengths[0], 2, 0.05);
  EXPECT_NEAR(static_cast<double>(lengths[2]) / lengths[0], 0.25, 0.03);
}

TEST(Lumeth, SynthesizesOnsetsOffsetsAndPitchJumps) {
  for (const float factor : {1.0f, 0.3f}) {
    Lumeth lumeth;
    ASSERT_TRUE((LumethCreator<SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>(
        Tables(), kFramePeriod, kRate, 0, &lumeth)));
    ASSERT_TRUE(lumeth.SetDurationScalingFactor(factor));
    // Silence, a rising voice, a jump of an octave, silence.
    const auto f0 = [](int i) -> float {
      if (i < 10 || i >= 70) return 0;
      return i < 40 ? 90 + 3 * i : 300;
    };
    const std::vector<float> samples = SynthesizeContour(&lumeth, 80, f0);
    EXPECT_NEAR(samples.size(), 80 * kFramePeriod * factor, 4 * kFramePeriod) << factor;
    for (const float x : samples) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 32767);
  }
}

TEST(Lumeth, LagsThePushedFramesAndRefusesAFullRing) {
  Lumeth lumeth;
  ASSERT_TRUE((LumethCreator<SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>(
      Tables(), kFramePeriod, kRate, 0, &lumeth)));
  // A period of 100 Hz needs the frame after the first.
  std::vector<float> piece = {1};
  ASSERT_TRUE(lumeth.PushFrameParameters(kMcep, {}, kPeriodicBands, 100));
  ASSERT_TRUE(lumeth.PullFrameWaveform(&piece));
  EXPECT_TRUE(piece.empty());
  ASSERT_TRUE(lumeth.PushFrameParameters(kMcep, {}, kPeriodicBands, 100));
  ASSERT_TRUE(lumeth.PullFrameWaveform(&piece));
  EXPECT_EQ(piece.size(), 80u);
  lumeth.Reset();

  EngineLogCapture log;
  for (int i = 0; i < 256; ++i)
    ASSERT_TRUE(lumeth.PushFrameParameters(kMcep, {}, kPeriodicBands, 0));
  EXPECT_FALSE(lumeth.PushFrameParameters(kMcep, {}, kPeriodicBands, 0));
  EXPECT_FALSE(lumeth.PushFrameParameters({}, {}, kPeriodicBands, 0));
  lumeth.Reset();
  EXPECT_TRUE(lumeth.PushFrameParameters(kMcep, {}, kPeriodicBands, 0));
}

TEST(Lumeth, ChecksItsScalingFactors) {
  Lumeth lumeth;
  ASSERT_TRUE((LumethCreator<SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>(
      Tables(), kFramePeriod, kRate, 0, &lumeth)));
  EngineLogCapture log;
  EXPECT_FALSE(lumeth.SetDurationScalingFactor(0.05f));
  EXPECT_FALSE(lumeth.SetDurationScalingFactor(12));
  EXPECT_FALSE(lumeth.SetF0ScalingFactor(5));
  LumethParams params = PlainParams();
  params.set_allow_duration_scaling(false);
  params.set_allow_f0_scaling(false);
  ASSERT_TRUE(lumeth.SetParams(params));
  EXPECT_TRUE(lumeth.SetDurationScalingFactor(12));
  EXPECT_TRUE(lumeth.SetF0ScalingFactor(5));
  params.set_modulation_factor(2);
  EXPECT_FALSE(lumeth.SetParams(params));
}

TEST(Lumeth, MapsADurationValueThroughTheScaleTableWhenAsked) {
  Lumeth lumeth;
  ASSERT_TRUE((LumethCreator<SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>(
      Tables(), kFramePeriod, kRate, 0, &lumeth)));
  LumethParams params = PlainParams();
  params.set_use_duration_scale(true);
  ASSERT_TRUE(lumeth.SetParams(params));
  // The scale -7 .. 7 maps to 0.3 .. 1.7 in steps of 0.1 and is held at its ends.
  for (const float value : {0.1f, 1.0f, 3.5f, 7.0f, 10.0f}) {
    ASSERT_TRUE(lumeth.SetDurationScalingFactor(value));
    EXPECT_NEAR(lumeth.duration_scaling_factor(), std::min(1 + 0.1 * value, 1.7), 1e-6) << value;
  }
}

TEST(SpectralSamplers, BandEnvelopeHasTransitionsAtTheEdges) {
  std::vector<float> frequencies;
  std::vector<float> values;
  ASSERT_TRUE(ConstructBandApEnvelope(16000, false, {0, -40, -50, -40, 0}, &frequencies, &values));
  EXPECT_THAT(frequencies,
              testing::ElementsAre(0, 800, 1200, 1800, 2200, 3800, 4200, 5800, 6200, 8000));
  EXPECT_THAT(values, testing::Pointwise(testing::FloatNear(1e-6),
                                         std::vector<float>{1, 1, 0.0015f, 0.0015f, 0, 0, 0.0015f,
                                                            0.0015f, 1, 1}));
  EngineLogCapture log;
  EXPECT_FALSE(ConstructBandApEnvelope(16000, false, {0, 0}, &frequencies, &values));
  EXPECT_FALSE(ConstructBandApEnvelope(16000, false, {}, &frequencies, &values));
}

// Closed forms over the warper's angles w_k, with C(w) = c0 + sum cj cos(jw) and
// S(w) = sum over j >= 1 of cj sin(jw): minimum phase -S, maximum phase +S, the pseudo-mixed
// phase with its first term of maximum phase and the rest of minimum phase, all in phase units
// (2048 per cycle); the post-filter raises the terms from j = 2 on by 1 + beta and keeps the
// energy of the plain spectrum over the harmonics.
TEST(SpectralSamplers, PhaseModelsAndThePostFilterFollowTheirFormulas) {
  constexpr int kT0 = 160;
  constexpr double kPhaseUnits = 2048 / (2 * M_PI);
  const std::vector<float>& angles = Tables().mel_warper().Harmonics(kT0);
  const size_t n = angles.size();
  ASSERT_GT(n, 10u);
  std::vector<double> first(n), rest(n), head(n), tail(n);
  for (size_t k = 0; k < n; ++k) {
    const double w = angles[k];
    first[k] = kMcep[1] * std::sin(w);
    head[k] = kMcep[0] + kMcep[1] * std::cos(w);
    for (size_t j = 2; j < kMcep.size(); ++j) {
      rest[k] += kMcep[j] * std::sin(j * w);
      tail[k] += kMcep[j] * std::cos(j * w);
    }
  }

  FastMathFunctions<float> math;
  SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter plain, sharpened;
  ASSERT_TRUE(plain.Initialize({&math, &Tables().mel_warper(), kRate, kRate, 0}));
  constexpr float kBeta = 0.5f;
  ASSERT_TRUE(sharpened.Initialize({&math, &Tables().mel_warper(), kRate, kRate, kBeta}));

  std::vector<float> minimum(n), maximum(n), mixed(n);
  ASSERT_TRUE(plain.DeriveMinimumPhase(kMcep, kT0, &minimum));
  ASSERT_TRUE(plain.DeriveMaximumPhase(kMcep, kT0, &maximum));
  ASSERT_TRUE(plain.DerivePseudoMixedPhase(kMcep, kT0, &mixed));
  for (size_t k = 0; k < n; ++k) {
    EXPECT_NEAR(minimum[k], -(first[k] + rest[k]) * kPhaseUnits, 0.05) << k;
    EXPECT_NEAR(maximum[k], (first[k] + rest[k]) * kPhaseUnits, 0.05) << k;
    EXPECT_NEAR(mixed[k], -(-first[k] + rest[k]) * kPhaseUnits, 0.05) << k;
  }

  std::vector<float> unfiltered, filtered;
  ASSERT_TRUE(plain(kMcep, kT0, &unfiltered));
  ASSERT_TRUE(sharpened(kMcep, kT0, &filtered));
  ASSERT_EQ(unfiltered.size(), n);
  ASSERT_EQ(filtered.size(), n);
  double plain_energy = 0, raised_energy = 0;
  std::vector<double> raised(n);
  for (size_t k = 0; k < n; ++k) {
    const double u = std::exp(head[k] + tail[k]);
    raised[k] = std::exp(head[k] + (1 + kBeta) * tail[k]);
    plain_energy += u * u;
    raised_energy += raised[k] * raised[k];
    EXPECT_NEAR(unfiltered[k] / u, 1, 1e-3) << k;  // Beta 0 is the plain spectrum.
  }
  // A post-filter of factor 0 is the plain sampler, bit for bit.
  SampleMcepSpectraAtHarmonicFrequencies unsharpened;
  ASSERT_TRUE(unsharpened.Initialize({&math, &Tables().mel_warper(), kRate, kRate, 0}));
  std::vector<float> bare;
  ASSERT_TRUE(unsharpened(kMcep, kT0, &bare));
  EXPECT_EQ(bare, unfiltered);
  const double scale = std::sqrt(plain_energy / raised_energy);
  ASSERT_NE(scale, 1.0);
  for (size_t k = 0; k < n; ++k) EXPECT_NEAR(filtered[k] / (raised[k] * scale), 1, 1e-3) << k;
}

// A cepstrum's terms at w in float, from the fast cosine and its recurrence: c0, c1 cos w and the
// sum over j >= 2. C(w) adds them in that order.
struct Terms {
  float c0;
  float first;
  float rest;
};
Terms CepstrumTerms(const FastMathFunctions<float>& math, const std::vector<float>& c, float w) {
  const float cos1 = math.Cos(w);
  float previous = cos1;
  float current = math.Cos(2 * w);
  float rest = c[2] * current;
  for (size_t j = 3; j < c.size(); ++j) {
    const float next = 2 * cos1 * current - previous;
    previous = current;
    current = next;
    rest += c[j] * current;
  }
  return {c[0], c[1] * cos1, rest};
}
float Cepstrum(const FastMathFunctions<float>& math, const std::vector<float>& c, float w) {
  const Terms terms = CepstrumTerms(math, c, w);
  return terms.c0 + terms.first + terms.rest;
}

// The post-filtered amplitudes of kMcep at period t0, against the same formulas in float.
void ExpectThePostFilterInFloat(FastMathFunctions<float>* math, SpeechMorphing* morph, float beta,
                                int t0) {
  const std::vector<float>& angles = Tables().mel_warper().Harmonics(t0);
  SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter sampler;
  ASSERT_TRUE(sampler.Initialize({math, &Tables().mel_warper(), kRate, kRate, beta, morph}));
  std::vector<float> out;
  ASSERT_TRUE(sampler(kMcep, t0, &out));
  ASSERT_EQ(out.size(), angles.size());

  const float top_hz = morph != nullptr ? morph->LinearWarp(static_cast<float>(M_PI)) * kRate /
                                              static_cast<float>(2 * M_PI)
                                        : 0;
  std::vector<float> expected(out.size());
  float plain_energy = 0;
  float filtered_energy = 0;
  for (size_t k = 0; k < out.size(); ++k) {
    const float w = morph != nullptr ? morph->MelWarp(angles[k]) : angles[k];
    const float bias = morph != nullptr ? Cepstrum(*math, morph->bias_mcep(), angles[k]) : 0;
    const Terms terms = CepstrumTerms(*math, kMcep, w);
    const float plain = math->Exp(terms.c0 + terms.first + terms.rest);
    const float filtered = math->Exp(bias + terms.c0 + terms.first + (1 + beta) * terms.rest);
    plain_energy += plain * plain;
    filtered_energy += filtered * filtered;
    float taper = 1;
    const float hz = (k + 1) * float{kRate} / t0;
    if (morph != nullptr && hz > top_hz) {
      taper = 0;
    } else if (morph != nullptr && hz > top_hz - 1000) {
      taper = (top_hz - hz) * 0.001f;
    }
    expected[k] = filtered * taper;
  }
  const float scale = std::sqrt(plain_energy / filtered_energy);
  for (float& value : expected) value *= scale;
  EXPECT_EQ(out, expected);
}

// The post-filter in float, step by step: O = Exp(bias + c0 + c1 cos w' + (1 + beta) rest), the
// energy ratio of U = Exp(C(w')) over O summed in float, and with a morphing w' = the mel warp of
// w, the bias cepstrum read at w and the taper of the last 1000 Hz below the warped Nyquist.
TEST(SpectralSamplers, ThePostFilterSumsItsEnergiesInFloat) {
  constexpr float kBeta = 0.5f;
  FastMathFunctions<float> math;
  const MelFrequencyWarper& warper = Tables().mel_warper();
  SpeechMorphingTransform transform;
  auto* global = transform.mutable_frequency_warp_weight()->mutable_global();
  global->set_linear_factor(1.1f);
  global->add_source_frequency(1.0);
  global->add_target_frequency(1.0);
  for (const float bias : {0.3f, -0.2f, 0.1f, 0.05f, -0.03f, 0.02f}) {
    global->add_frequency_weighting(bias);
  }
  auto* prosody = transform.mutable_frequency_warp_weight()->mutable_prosody();
  prosody->add_target_f0_mean(5.0);
  prosody->add_target_f0_std(0.2);
  prosody->add_source_f0_mean(5.0);
  prosody->add_source_f0_std(0.2);
  SpeechMorphing morphing;
  ASSERT_TRUE(morphing.Initialize(&warper, transform));
  ASSERT_TRUE(morphing.active());

  // Periods at which summing in double (160) and adding the bias to the summed cepstrum (157)
  // round some amplitudes apart.
  for (const int t0 : {160, 157}) {
    for (SpeechMorphing* morph : {static_cast<SpeechMorphing*>(nullptr), &morphing}) {
      SCOPED_TRACE(testing::Message() << (morph != nullptr ? "morphed" : "plain") << " at " << t0);
      ExpectThePostFilterInFloat(&math, morph, kBeta, t0);
    }
  }
}

// A spectrum too loud to square in float keeps its energy all the same, rather than turning
// into infinities or NaNs.
TEST(SpectralSamplers, ThePostFilterKeepsTheEnergyOfALoudSpectrum) {
  FastMathFunctions<float> math;
  std::vector<float> loud = kMcep;
  loud[0] = 60;
  SampleMcepSpectraAtHarmonicFrequencies plain;
  SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter sharpened;
  ASSERT_TRUE(plain.Initialize({&math, &Tables().mel_warper(), kRate, kRate, 0}));
  ASSERT_TRUE(sharpened.Initialize({&math, &Tables().mel_warper(), kRate, kRate, 0.5f}));
  std::vector<float> bare, filtered;
  ASSERT_TRUE(plain(loud, 160, &bare));
  ASSERT_TRUE(sharpened(loud, 160, &filtered));
  double bare_energy = 0;
  double filtered_energy = 0;
  for (size_t k = 0; k < bare.size(); ++k) {
    ASSERT_TRUE(std::isfinite(filtered[k])) << k;
    bare_energy += double{bare[k]} * bare[k];
    filtered_energy += double{filtered[k]} * filtered[k];
  }
  ASSERT_TRUE(std::isinf(static_cast<float>(bare_energy)));
  EXPECT_NEAR(filtered_energy / bare_energy, 1, 1e-5);
}

// An unvoiced frame's amplitudes are scaled by sqrt(f0 / Nyquist), then by the unvoiced scale:
// two roundings, not one by their product.
TEST(SpectralSamplers, UnvoicedAmplitudesTakeTheirScalesOneAfterTheOther) {
  SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter sampler;
  ASSERT_TRUE(sampler.Initialize(Tables(), kRate, kRate));
  constexpr float kUnvoicedScale = 0.3f;
  sampler.set_unvoiced_scale(kUnvoicedScale);
  SpeechFrame frame;
  ASSERT_TRUE(frame.Initialize(kRate, 0, kMcep, {}, kPeriodicBands, 0));
  ASSERT_FALSE(frame.voiced());
  ASSERT_TRUE(sampler.Sample(&frame));

  FastMathFunctions<float> math;
  SampleMcepSpectraAtHarmonicFrequencies plain;
  ASSERT_TRUE(plain.Initialize({&math, &Tables().mel_warper(), kRate, kRate, 0}));
  std::vector<float> expected;
  ASSERT_TRUE(plain(kMcep, frame.t0, &expected));
  const float gain = std::sqrt(frame.f0_actual / (kRate * 0.5f));
  for (float& value : expected) value = value * gain * kUnvoicedScale;
  EXPECT_EQ(frame.amplitudes, expected);
}

TEST(SpectralSamplers, MelLspAndRatesAreChecked) {
  FastMathFunctions<float> math;
  SampleMelLspSpectraAtHarmonicFrequencies sampler;
  ASSERT_TRUE(sampler.Initialize({&math, &Tables().mel_warper(), kRate, kRate, 0}));
  std::vector<float> out;
  // A flat spectrum: LSPs evenly interleaved at (i + 1) pi / (p + 1) give |A|^2 = 2^-p... up to
  // the gain; check only that the values are finite and positive.
  std::vector<float> lsp = {1};
  for (int i = 1; i <= 8; ++i) lsp.push_back(i * M_PI / 9);
  ASSERT_TRUE(sampler(lsp, 160, &out));
  EXPECT_EQ(out.size(), 80u);
  for (const float v : out) EXPECT_TRUE(v > 0 && std::isfinite(v));

  EngineLogCapture log;
  EXPECT_FALSE(sampler({1}, 160, &out));
  EXPECT_FALSE(sampler(std::vector<float>(64, 0.5f), 160, &out));

  SpectralSamplerForMcep mcep_sampler;
  EXPECT_FALSE(mcep_sampler.Initialize(Tables(), kRate, 22050));
  ASSERT_TRUE(mcep_sampler.Initialize(Tables(), kRate, 0));
  EXPECT_EQ(mcep_sampler.output_sample_rate(), kRate);
}

}  // namespace
}  // namespace speech::fenra

namespace speech::fenra {
namespace {

SpeechMorphingTransform Morph(float linear_factor, float target) {
  SpeechMorphingTransform transform;
  auto* warp = transform.mutable_frequency_warp_weight();
  warp->mutable_global()->set_linear_factor(linear_factor);
  warp->mutable_global()->add_source_frequency(1.0);
  warp->mutable_global()->add_target_frequency(target);
  warp->mutable_global()->add_frequency_weighting(0);
  auto* prosody = warp->mutable_prosody();
  prosody->add_target_f0_mean(5.3);
  prosody->add_target_f0_std(0.3);
  prosody->add_source_f0_mean(5.0);
  prosody->add_source_f0_std(0.2);
  return transform;
}

TEST(SpeechMorphing, WarpsByTheLinearFactorAndShiftsLogF0) {
  SpeechMorphing morphing;
  const MelFrequencyWarper& warper = Tables().mel_warper();
  ASSERT_TRUE(morphing.Initialize(&warper, Morph(1.25f, 1.0f)));
  ASSERT_TRUE(morphing.active());
  EXPECT_NEAR(morphing.LinearWarp(M_PI), M_PI / 1.25, 1e-5);  // Sources divided.
  EXPECT_NEAR(morphing.MapF0(100), 100 * std::exp(0.3), 1e-3);
  EXPECT_EQ(morphing.MapF0(0), 0);
  EXPECT_FLOAT_EQ(morphing.f0_deviation_ratio(), 1.5f);

  ASSERT_TRUE(morphing.Initialize(&warper, Morph(0.8f, 1.0f)));
  EXPECT_NEAR(morphing.LinearWarp(0.8 * M_PI), M_PI, 1e-5);  // Targets multiplied.

  ASSERT_TRUE(morphing.Initialize(&warper, SpeechMorphingTransform()));
  EXPECT_FALSE(morphing.active());
  EXPECT_EQ(morphing.MapF0(100), 100);

  NativeLogCapture log;
  EXPECT_FALSE(morphing.Initialize(&warper, Morph(1, 0)));  // Targets 0, 0, pi do not rise.
  EXPECT_FALSE(morphing.active());
}

// The band envelope lies on the linear frequency axis, so a morphing reads it at the linear
// frequency that each harmonic comes from. (Read at a warp of the harmonic's mel-warped angle it
// would move upwards even under a morphing that maps every frequency to itself: the harmonic at
// 4.1 kHz would take the aperiodicity of 6.1 kHz.)
TEST(SpectralSamplers, AMorphingReadsBandAperiodicitiesAtEachHarmonicsSourceFrequency) {
  const std::vector<float> bands = {0, -10, -20, -30, -40};
  // The envelope of those bands at 16 kHz, in Hz, from its corner points.
  const auto envelope = [&bands](float hz) {
    const float corners[] = {0, 800, 1200, 1800, 2200, 3800, 4200, 5800, 6200, 8000};
    float values[10];
    for (int i = 0; i < 10; ++i) {
      values[i] = std::clamp(1.55f * std::pow(10.0f, bands[i / 2] / 20) - 0.014f, 0.0f, 1.0f);
    }
    for (int i = 1; i < 10; ++i) {
      if (hz <= corners[i]) {
        const float share = (hz - corners[i - 1]) / (corners[i] - corners[i - 1]);
        return values[i - 1] + share * (values[i] - values[i - 1]);
      }
    }
    return values[9];
  };
  FastMathFunctions<float> math;
  const auto sample = [&](SpeechMorphing* morphing, int t0) {
    SampleBandDbAperiodicitiesAtHarmonicFrequencies sampler;
    EXPECT_TRUE(sampler.Initialize({&math, &Tables().mel_warper(), kRate, kRate, 0, morphing}));
    std::vector<float> out;
    EXPECT_TRUE(sampler(bands, t0, &out));
    return out;
  };
  const struct {
    float linear_factor;
    float source_per_target;  // The source frequency of a target frequency, as a share of it.
  } kCases[] = {{1, 1}, {1.25f, 0.8f}, {0.8f, 1.25f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.linear_factor);
    SpeechMorphing morphing;
    // Frequency pairs that the linear factor scales alike: one ratio over the whole band.
    SpeechMorphingTransform transform = Morph(c.linear_factor, 1.0f);
    ASSERT_TRUE(morphing.Initialize(&Tables().mel_warper(), transform));
    for (const int t0 : {160, 97}) {
      const std::vector<float> morphed = sample(&morphing, t0);
      ASSERT_FALSE(morphed.empty());
      for (size_t k = 0; k < morphed.size(); ++k) {
        const float hz = (k + 1) * float{kRate} / t0;
        ASSERT_NEAR(morphed[k], envelope(std::min(hz * c.source_per_target, 8000.0f)), 2e-4f)
            << t0 << " " << hz;
      }
      // A morphing that maps every frequency to itself leaves them as they are.
      if (c.linear_factor == 1) {
        EXPECT_THAT(morphed, testing::Pointwise(testing::FloatNear(1e-6f), sample(nullptr, t0)));
      }
    }
  }
}

TEST(Lumeth, MorphsTowardsAPaletteSpeaker) {
  SpeechMorphingTransformPalette palette;
  *palette.add_speaker() = Morph(1, 1);
  palette.mutable_speaker(0)->set_speaker_id("low");
  palette.set_default_speaker_reference("low");
  Lumeth lumeth;
  ASSERT_TRUE((LumethCreator<SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>(
      Tables(), kFramePeriod, kRate, 0, &lumeth)));
  ASSERT_TRUE(lumeth.SetParams(PlainParams()));
  NativeLogCapture log;
  EXPECT_FALSE(lumeth.SetMorphing(""));  // No palette yet.
  lumeth.set_morphing_palette(&palette);
  ASSERT_TRUE(lumeth.SetMorphing(""));
  EXPECT_EQ(lumeth.morphing_target(), "low");
  EXPECT_FALSE(lumeth.SetMorphing("high"));
  EXPECT_THAT(log.Take(), HasSubstr("Morphing target `high` not found."));

  // The bias has one value, the spectrum six: the sampler refuses the frame.
  EXPECT_TRUE(lumeth.PushFrameParameters(kMcep, {}, kPeriodicBands, 100));
  EXPECT_TRUE(lumeth.PushFrameParameters(kMcep, {}, kPeriodicBands, 100));
  std::vector<float> piece;
  EXPECT_FALSE(lumeth.PullFrameWaveform(&piece));
  EXPECT_THAT(log.Take(), HasSubstr("number_mcep (6) == bias_mcep.size() (1)"));
}

}  // namespace
}  // namespace speech::fenra
