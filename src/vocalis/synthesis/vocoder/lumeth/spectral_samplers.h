// The spectral samplers of the harmonic vocoder: they turn a frame's raw parameters (mel-cepstra
// or mel-LSPs, with aperiodicities as mel-cepstra, band dB or per-frequency dB) into the
// amplitude, phase and aperiodicity of each harmonic.
//
// The vocoder owns one frame sampler, of the class that matches its voice's parameters. Each is
// assembled from harmonic-frequency samplers, which evaluate one parameter vector at the warped
// angles of the harmonics of one period length (the rows of the voice's mel warper).
#pragma once

#include <vector>

#include "vocalis/schemas/acoustics/lumeth_params.pb.h"
#include "vocalis/synthesis/vocoder/fast_math/fast_math.h"
#include "vocalis/synthesis/vocoder/lumeth/dsp_engine.h"
#include "vocalis/synthesis/vocoder/lumeth/speech_frame.h"
#include "vocalis/synthesis/vocoder/prerequisites/lumeth_prerequisite_data.h"

namespace speech::fenra {

class SpeechMorphing;

// The harmonics of period t0 (samples at the warper's rate) that lie below half `sample_rate`.
int HarmonicCount(float sample_rate, const MelFrequencyWarper& warper, int t0);

// What every harmonic-frequency sampler is built with.
struct HarmonicSamplerContext {
  FastMathFunctions<float>* math;
  const MelFrequencyWarper* mel_warper;
  float input_sample_rate;
  float output_sample_rate;
  float postfilter_enhancement_factor;
  SpeechMorphing* speech_morphing = nullptr;  // Only when it is active.
};

class SpectralSamplerDspBase {
 public:
  virtual ~SpectralSamplerDspBase() = default;
  bool Initialize(const HarmonicSamplerContext& context);

  // One value per harmonic of period t0 below the output rate's Nyquist frequency.
  virtual bool operator()(const std::vector<float>& values, int t0, std::vector<float>* out) = 0;

 protected:
  // The warped angles of period t0, refused when the warper has no row for it.
  const std::vector<float>* Row(int t0) const;
  int Count(int t0) const;

  HarmonicSamplerContext context_{};
};

// Phases from a mel-cepstrum's minimum-phase, maximum-phase or mixed response.
class PhaseModelsForMcep : public SpectralSamplerDspBase {
 public:
  bool DeriveMinimumPhase(const std::vector<float>& mcep, int t0, std::vector<float>* phases);
  bool DeriveMaximumPhase(const std::vector<float>& mcep, int t0, std::vector<float>* phases);
  bool DerivePseudoMixedPhase(const std::vector<float>& mcep, int t0, std::vector<float>* phases);

 private:
  // -sign_first * c1 sin w + sum over j >= 2 of cj sin(jw), in phase units, times `sign`.
  bool DerivePhase(const std::vector<float>& mcep, int t0, float sign_first, float sign,
                   std::vector<float>* phases);
};

class SampleMcepSpectraAtHarmonicFrequencies : public PhaseModelsForMcep {
 public:
  bool operator()(const std::vector<float>& mcep, int t0, std::vector<float>* out) override;
};

// With the postfilter beta on the coefficients from the second on, at the energy of the plain
// spectrum; with a morphing, the spectrum is read at the source frequency of each harmonic.
class SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter : public PhaseModelsForMcep {
 public:
  bool operator()(const std::vector<float>& mcep, int t0, std::vector<float>* out) override;

 private:
  bool SampleMorphed(const std::vector<float>& mcep, int t0, std::vector<float>* out);
};

// A gain followed by an even number of mel-LSP angles, at most 62.
class SampleMelLspSpectraAtHarmonicFrequencies : public SpectralSamplerDspBase {
 public:
  static constexpr int kMaxLspOrder = 62;
  bool operator()(const std::vector<float>& lsp, int t0, std::vector<float>* out) override;
};

// One aperiodicity in dB per aperiodicity band.
class SampleBandDbAperiodicitiesAtHarmonicFrequencies : public SpectralSamplerDspBase {
 public:
  bool operator()(const std::vector<float>& band_db, int t0, std::vector<float>* out) override;
};

// Aperiodicities in dB on a uniform grid from 0 to pi.
class SampleDbAperiodicitiesAtHarmonicFrequencies : public SpectralSamplerDspBase {
 public:
  bool operator()(const std::vector<float>& db, int t0, std::vector<float>* out) override;
};

// Amplitudes and aperiodicities of a voiced frame together, both from mel-cepstra.
bool SampleMcepSpectraAndMcepAperiodicitiesAtHarmonicFrequencies(
    FastMathFunctions<float>* math, const MelFrequencyWarper& mel_warper,
    const std::vector<float>& mcep, const std::vector<float>& ap_mcep, int t0,
    float output_sample_rate, std::vector<float>* amplitudes, std::vector<float>* aperiodicities);

// 1.55 * 10^(dB / 20) - 0.014, within [0, 1].
float DbToAperiodicity(float db);

// The piecewise-linear aperiodicity over frequency of one value per band, with transitions of
// 400 Hz at the band edges; frequencies in Hz, or radians with `in_radians`.
bool ConstructBandApEnvelope(float input_sample_rate, bool in_radians,
                             const std::vector<float>& band_aper, std::vector<float>* frequencies,
                             std::vector<float>* aperiodicities);

class SpectralSamplerBase {
 public:
  using PhaseModel = LumethParams::DeterministicPhaseModelType;

  virtual ~SpectralSamplerBase() = default;

  // Output rate 0 means the input rate; a higher output rate than the input is refused.
  bool Initialize(const LumethPrerequisiteData& prerequisite_data, float input_sample_rate,
                  float output_sample_rate);

  // Fills the harmonics of a frame whose harmonics are still empty.
  virtual bool Sample(SpeechFrame* frame) = 0;

  bool set_output_sample_rate(float output_sample_rate);
  bool set_phase_dispersion(float phase_dispersion);
  bool set_postfilter_enhancement_factor(float factor);
  bool set_unvoiced_scale_factor_in_dB(float db);
  void set_phase_model(PhaseModel model) { phase_model_ = model; }
  void set_unvoiced_scale(float scale) { unvoiced_scale_ = scale; }
  // The morphing that the samplers apply while it is active; null for none.
  void set_speech_morphing(SpeechMorphing* morphing) { speech_morphing_ = morphing; }

  float output_sample_rate() const { return output_sample_rate_; }
  float input_sample_rate() const { return input_sample_rate_; }
  const MelFrequencyWarper* mel_warper() const { return mel_warper_; }
  float postfilter_enhancement_factor() const { return postfilter_enhancement_factor_; }
  float unvoiced_scale() const { return unvoiced_scale_; }
  PhaseModel phase_model() const { return phase_model_; }

 protected:
  bool NormalizeAmplitudesAndFrequencies(SpeechFrame* frame) const;
  bool GeneratePhasesAtGci(PhaseModelsForMcep* sampler, SpeechFrame* frame);
  HarmonicSamplerContext Context(bool with_morphing);

  // The common road of the band and dB aperiodicity samplers.
  template <typename AmplitudeSampler, typename AperiodicitySampler>
  bool SampleWithAperiodicities(SpeechFrame* frame);

  FastMathFunctions<float> math_;
  RandomPhasePulseGenerator random_phase_pulse_generator_;
  PhaseModel phase_model_ = LumethParams::RANDOM;
  float input_sample_rate_ = -1;
  float output_sample_rate_ = -1;
  float frequency_scale_ = 0;
  float unvoiced_scale_ = 1;
  float postfilter_enhancement_factor_ = 0;
  float phase_dispersion_ = 0;
  const MelFrequencyWarper* mel_warper_ = nullptr;
  SpeechMorphing* speech_morphing_ = nullptr;
};

class SpectralSamplerForMcep : public SpectralSamplerBase {
 public:
  bool Sample(SpeechFrame* frame) override;
};

class SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter : public SpectralSamplerBase {
 public:
  bool Sample(SpeechFrame* frame) override;
};

// Only random phases: mel-LSPs have no phase model.
class SpectralSamplerForMelLspWithBandAperiodicities : public SpectralSamplerBase {
 public:
  bool Sample(SpeechFrame* frame) override;
};

class SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter : public SpectralSamplerBase {
 public:
  bool Sample(SpeechFrame* frame) override;
};

}  // namespace speech::fenra
