#include "vocalis/synthesis/vocoder/lumeth/spectral_samplers.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "base/logging.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/ap_bands.h"
#include "vocalis/synthesis/dsp/interpolator.h"
#include "vocalis/synthesis/dsp/pi.h"
#include "vocalis/synthesis/vocoder/lumeth/speech_morphing.h"

namespace speech::fenra {
namespace {

constexpr float kPhaseDispersion = 0.25f;
constexpr float kRadiansToPhaseUnits = 325.9493f;  // 2048 / 2 pi.
constexpr float kPhaseUnitsPerTurn = 2048;
constexpr float kBandTransitionHz = 400;
constexpr float kMorphingTaperHz = 1000;

// A cepstrum at w in parts: c0, c1 cos w, and the sum over j >= 2 of cj cos(jw), whose cosines
// follow the Chebyshev recurrence. The postfilter weighs the last part alone.
struct CepstrumParts {
  float c0;
  float first;
  float rest;

  // c0 + c1 cos w, added first.
  float head() const { return c0 + first; }
};

CepstrumParts EvaluateCepstrumParts(const FastMathFunctions<float>& math,
                                    const std::vector<float>& c, float w) {
  const int n = c.size();
  CepstrumParts parts = {c[0], 0, 0};
  if (n < 2) return parts;
  const float cos1 = math.Cos(w);
  parts.first = c[1] * cos1;
  if (n < 3) return parts;
  float previous = cos1;
  float current = math.Cos(2 * w);
  float rest = c[2] * current;
  for (int j = 3; j < n; ++j) {
    const float next = 2 * cos1 * current - previous;
    previous = current;
    current = next;
    rest += c[j] * current;
  }
  parts.rest = rest;
  return parts;
}

// c0 + c1 cos w + rest_weight * (the rest). The plain amplitude sampler sums its cepstrum in the
// same two parts as the post-filter, so that a post-filter of factor 0 gives the plain amplitudes
// bit for bit, and its energy scale is exactly 1.
float EvaluateCepstrum(const FastMathFunctions<float>& math, const std::vector<float>& c, float w,
                       float rest_weight = 1) {
  const CepstrumParts parts = EvaluateCepstrumParts(math, c, w);
  return parts.head() + rest_weight * parts.rest;
}

// The post-filter's energy scale, sqrt(sum of U^2 / sum of O^2) over the harmonics, summed in
// float. Where a float sum leaves the float range (a harmonic too loud to square, or all too quiet)
// the double sums take over, so that the scale is not 0, infinite or NaN; without any filtered
// energy the amplitudes stay unscaled rather than turning into NaNs.
class EnergyScale {
 public:
  void Add(float plain, float filtered) {
    plain_ += plain * plain;
    filtered_ += filtered * filtered;
    plain_wide_ += double{plain} * plain;
    filtered_wide_ += double{filtered} * filtered;
  }

  float Scale() const {
    const float ratio = plain_ / filtered_;
    if (std::isnormal(plain_) && std::isnormal(filtered_) && std::isnormal(ratio)) {
      return std::sqrt(ratio);
    }
    if (!(filtered_wide_ > 0)) return 1;
    return static_cast<float>(std::sqrt(plain_wide_ / filtered_wide_));
  }

 private:
  float plain_ = 0;
  float filtered_ = 0;
  double plain_wide_ = 0;
  double filtered_wide_ = 0;
};

}  // namespace

int HarmonicCount(float sample_rate, const MelFrequencyWarper& warper, int t0) {
  if (sample_rate != warper.sample_rate()) {
    return static_cast<int>(sample_rate * 0.5f / (warper.sample_rate() / t0));
  }
  return warper.Harmonics(t0).size();
}

float DbToAperiodicity(float db) {
  return std::clamp(1.55f * std::pow(10.0f, db / 20) - 0.014f, 0.0f, 1.0f);
}

bool SpectralSamplerDspBase::Initialize(const HarmonicSamplerContext& context) {
  REQUIRE_COMPARISON(context.input_sample_rate, "input_sample_rate", >, 0, "0");
  REQUIRE_COMPARISON(context.postfilter_enhancement_factor, "postfilter_enhancement_factor", >=, 0,
                     "0");
  context_ = context;
  return true;
}

// The warper holds rows for the period lengths of its table only; a period outside it (a frame
// whose F0 the table was not made for) is refused rather than read past the table.
const std::vector<float>* SpectralSamplerDspBase::Row(int t0) const {
  REQUIRE_OR_RETURN(t0 > 0 && t0 < context_.mel_warper->table_size(), nullptr);
  return &context_.mel_warper->Harmonics(t0);
}

// At an output rate below the warper's the count is the smaller one; the row's length bounds it
// all the same, so that no harmonic is read beyond the row.
int SpectralSamplerDspBase::Count(int t0) const {
  return std::min<int>(HarmonicCount(context_.output_sample_rate, *context_.mel_warper, t0),
                       context_.mel_warper->Harmonics(t0).size());
}

bool PhaseModelsForMcep::DerivePhase(const std::vector<float>& mcep, int t0, float sign_first,
                                     float sign, std::vector<float>* phases) {
  const std::vector<float>* row = Row(t0);
  if (row == nullptr) return false;
  const FastMathFunctions<float>& math = *context_.math;
  const int n = mcep.size();
  const int count = std::min<int>(phases->size(), row->size());
  for (int k = 0; k < count; ++k) {
    const float w = (*row)[k];
    float sum = 0;
    if (n > 1) {
      const float cos1 = math.Cos(w);
      const float sin1 = math.Sin(w);
      sum = sign_first * mcep[1] * sin1;
      float previous = sin1;
      float current = n > 2 ? math.Sin(2 * w) : 0;
      if (n > 2) sum += mcep[2] * current;
      for (int j = 3; j < n; ++j) {
        const float next = 2 * cos1 * current - previous;
        previous = current;
        current = next;
        sum += mcep[j] * current;
      }
    }
    (*phases)[k] = sign * sum * kRadiansToPhaseUnits;
  }
  return true;
}

bool PhaseModelsForMcep::DeriveMinimumPhase(const std::vector<float>& mcep, int t0,
                                            std::vector<float>* phases) {
  return DerivePhase(mcep, t0, 1, -1, phases);
}

bool PhaseModelsForMcep::DeriveMaximumPhase(const std::vector<float>& mcep, int t0,
                                            std::vector<float>* phases) {
  return DerivePhase(mcep, t0, 1, 1, phases);
}

bool PhaseModelsForMcep::DerivePseudoMixedPhase(const std::vector<float>& mcep, int t0,
                                                std::vector<float>* phases) {
  return DerivePhase(mcep, t0, -1, -1, phases);
}

bool SampleMcepSpectraAtHarmonicFrequencies::operator()(const std::vector<float>& mcep, int t0,
                                                        std::vector<float>* out) {
  const int number_mcep = mcep.size();
  REQUIRE(number_mcep > 0);
  const std::vector<float>* row = Row(t0);
  if (row == nullptr) return false;
  const int count = Count(t0);
  out->resize(count);
  for (int k = 0; k < count; ++k) {
    (*out)[k] = context_.math->Exp(EvaluateCepstrum(*context_.math, mcep, (*row)[k]));
  }
  return true;
}

bool SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter::operator()(const std::vector<float>& mcep,
                                                                     int t0,
                                                                     std::vector<float>* out) {
  if (context_.speech_morphing != nullptr) return SampleMorphed(mcep, t0, out);
  const int number_mcep = mcep.size();
  REQUIRE(number_mcep > 0);
  const std::vector<float>* row = Row(t0);
  if (row == nullptr) return false;
  const FastMathFunctions<float>& math = *context_.math;
  const float sharpen = 1 + context_.postfilter_enhancement_factor;
  const int count = Count(t0);
  out->resize(count);
  EnergyScale energy;
  for (int k = 0; k < count; ++k) {
    const CepstrumParts parts = EvaluateCepstrumParts(math, mcep, (*row)[k]);
    const float plain = math.Exp(parts.head() + parts.rest);
    const float filtered = math.Exp(parts.head() + sharpen * parts.rest);
    energy.Add(plain, filtered);
    (*out)[k] = filtered;
  }
  const float scale = energy.Scale();
  for (float& value : *out) value *= scale;
  return true;
}

bool SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter::SampleMorphed(
    const std::vector<float>& mcep, int t0, std::vector<float>* out) {
  SpeechMorphing& morphing = *context_.speech_morphing;
  const int number_mcep = mcep.size();
  REQUIRE(number_mcep > 0);
  REQUIRE_COMPARISON(number_mcep, "number_mcep", ==, morphing.bias_mcep().size(),
                     "bias_mcep.size()");
  const std::vector<float>* row = Row(t0);
  if (row == nullptr) return false;
  const FastMathFunctions<float>& math = *context_.math;
  const float sharpen = 1 + context_.postfilter_enhancement_factor;
  const float rate = context_.input_sample_rate;
  // The frequency that the warp brings to the Nyquist limit; harmonics above it are silent.
  const float top_hz =
      morphing.LinearWarp(static_cast<float>(kPi)) * rate / static_cast<float>(2 * kPi);
  const int count = Count(t0);
  out->resize(count);
  EnergyScale energy;
  for (int k = 0; k < count; ++k) {
    const float w = (*row)[k];
    const float source = morphing.MelWarp(w);
    const float bias = EvaluateCepstrum(math, morphing.bias_mcep(), w);
    const CepstrumParts parts = EvaluateCepstrumParts(math, mcep, source);
    const float plain = math.Exp(parts.head() + parts.rest);
    // The bias comes first: bias + c0 + c1 cos w' + (1 + beta) times the rest.
    const float filtered = math.Exp(bias + parts.c0 + parts.first + sharpen * parts.rest);
    energy.Add(plain, filtered);
    const float hz = (k + 1) * rate / t0;
    float taper = 1;
    if (hz > top_hz) {
      taper = 0;
    } else if (hz > top_hz - kMorphingTaperHz) {
      taper = (top_hz - hz) * (1 / kMorphingTaperHz);
    }
    (*out)[k] = filtered * taper;
  }
  const float scale = energy.Scale();
  for (float& value : *out) value *= scale;
  return true;
}

bool SampleMelLspSpectraAtHarmonicFrequencies::operator()(const std::vector<float>& lsp, int t0,
                                                          std::vector<float>* out) {
  const int lsp_order = static_cast<int>(lsp.size()) - 1;
  REQUIRE_GT(lsp_order, 0);
  REQUIRE_LE(lsp_order, kMaxLspOrder);
  // The evaluation pairs the frequencies: P takes the odd ones, Q the even ones.
  REQUIRE_EQ(lsp_order % 2, 0);
  const std::vector<float>* row = Row(t0);
  if (row == nullptr) return false;
  const FastMathFunctions<float>& math = *context_.math;
  float cos_lsp[kMaxLspOrder];
  for (int i = 0; i < lsp_order; ++i) cos_lsp[i] = math.Cos(lsp[i + 1]);
  const float gain = lsp[0];
  const float scale = std::ldexp(1.0f, lsp_order);
  const int count = Count(t0);
  out->resize(count);
  for (int k = 0; k < count; ++k) {
    const float w = (*row)[k];
    const float cos_w = math.Cos(w);
    float p = math.Cos(w / 2);
    float q = math.Sin(w / 2);
    for (int i = 0; i < lsp_order; i += 2) {
      p *= cos_w - cos_lsp[i];
      q *= cos_w - cos_lsp[i + 1];
    }
    (*out)[k] = gain / std::sqrt(scale * (p * p + q * q));
  }
  return true;
}

bool ConstructBandApEnvelope(float input_sample_rate, bool in_radians,
                             const std::vector<float>& band_aper, std::vector<float>* frequencies,
                             std::vector<float>* aperiodicities) {
  REQUIRE(band_aper.size() > 0);
  ApBands bands(input_sample_rate);
  REQUIRE_AS(bands.Initialize(), "bands.Init(false)");
  REQUIRE_COMPARISON(bands.num_bands(), "bands.NumBands()", ==, band_aper.size(),
                     "band_aper.size()");
  frequencies->clear();
  aperiodicities->clear();
  const auto add = [&](float hz, float value) {
    frequencies->push_back(hz);
    aperiodicities->push_back(value);
  };
  add(0, DbToAperiodicity(band_aper[0]));
  for (int i = 1; i < bands.num_bands(); ++i) {
    const float lower = static_cast<float>(bands.bands()[i].low_hz);
    add(lower - kBandTransitionHz / 2, DbToAperiodicity(band_aper[i - 1]));
    add(lower + kBandTransitionHz / 2, DbToAperiodicity(band_aper[i]));
  }
  add(input_sample_rate / 2, DbToAperiodicity(band_aper.back()));
  if (in_radians) {
    const float scale = static_cast<float>(2 * kPi) / input_sample_rate;
    for (float& f : *frequencies) f *= scale;
  }
  return true;
}

bool SampleBandDbAperiodicitiesAtHarmonicFrequencies::operator()(const std::vector<float>& band_db,
                                                                 int t0, std::vector<float>* out) {
  SpeechMorphing* morphing = context_.speech_morphing;
  const bool in_radians = morphing != nullptr;
  std::vector<float> frequencies;
  std::vector<float> values;
  REQUIRE(ConstructBandApEnvelope(context_.input_sample_rate, in_radians, band_db, &frequencies,
                                  &values));
  InterpolatorLinear interp;
  REQUIRE_AS(interp.Initialize(frequencies, values),
             "interp.Initialize(frequencies_, aperiodicities_)");
  const std::vector<float>* row = Row(t0);
  if (row == nullptr) return false;
  const int count = Count(t0);
  out->resize(count);
  for (int k = 0; k < count; ++k) {
    // With a morphing the envelope is read at the source frequency of the harmonic. The envelope
    // lies on the linear frequency axis, so that source comes from the harmonic's linear angle
    // through the linear warp; the mel-warped angle and the mel warp would read it higher up, by
    // 2 kHz at 4.1 kHz of a 16 kHz voice, even where the morphing maps a frequency to itself.
    const float at = in_radians ? morphing->LinearWarp(static_cast<float>(2 * kPi) * (k + 1) / t0)
                                : (k + 1) * context_.input_sample_rate / t0;
    (*out)[k] = interp.Interpolate(at);
  }
  return true;
}

bool SampleDbAperiodicitiesAtHarmonicFrequencies::operator()(const std::vector<float>& db, int t0,
                                                             std::vector<float>* out) {
  const int aperiodicity_size = db.size();
  REQUIRE(aperiodicity_size > 0);
  const std::vector<float>* row = Row(t0);
  if (row == nullptr) return false;
  const int count = Count(t0);
  out->resize(count);
  const float interval =
      aperiodicity_size > 1 ? static_cast<float>(kPi) / (aperiodicity_size - 1) : 1;
  for (int k = 0; k < count; ++k) {
    const float angle = static_cast<float>(2 * kPi) * (k + 1) / t0;
    const float position = angle / interval;
    float value;
    if (position <= 0) {
      value = db.front();
    } else if (position >= aperiodicity_size - 1) {
      value = db.back();
    } else {
      const int i = static_cast<int>(position);
      value = db[i] + (position - i) * (db[i + 1] - db[i]);
    }
    (*out)[k] = std::clamp(std::pow(10.0f, value / 20), 0.0f, 1.0f);
  }
  return true;
}

bool SampleMcepSpectraAndMcepAperiodicitiesAtHarmonicFrequencies(
    FastMathFunctions<float>* math, const MelFrequencyWarper& mel_warper,
    const std::vector<float>& mcep, const std::vector<float>& ap_mcep, int t0,
    float output_sample_rate, std::vector<float>* amplitudes, std::vector<float>* aperiodicities) {
  const int amplitude_size = mcep.size();
  const int aperiodicity_size = ap_mcep.size();
  REQUIRE_GT(amplitude_size, 0);
  REQUIRE_GT(aperiodicity_size, 0);
  REQUIRE_LE(aperiodicity_size, amplitude_size);
  REQUIRE(t0 > 0 && t0 < mel_warper.table_size());
  const std::vector<float>& row = mel_warper.Harmonics(t0);
  const int count = std::min<int>(HarmonicCount(output_sample_rate, mel_warper, t0), row.size());
  amplitudes->resize(count);
  aperiodicities->resize(count);
  for (int k = 0; k < count; ++k) {
    const float w = row[k];
    float amplitude = mcep[0];
    float aperiodicity = ap_mcep[0];
    float angle = 0;
    for (int j = 1; j < amplitude_size; ++j) {
      angle += w;
      const float c = math->Cos(angle);
      amplitude += mcep[j] * c;
      if (j < aperiodicity_size) aperiodicity += ap_mcep[j] * c;
    }
    (*amplitudes)[k] = math->Exp(amplitude);
    (*aperiodicities)[k] = std::clamp(math->Exp(aperiodicity), 0.0f, 1.0f);
  }
  return true;
}

bool SpectralSamplerBase::Initialize(const LumethPrerequisiteData& prerequisite_data,
                                     float input_sample_rate, float output_sample_rate) {
  input_sample_rate_ = input_sample_rate;
  output_sample_rate_ = -1;
  REQUIRE(set_output_sample_rate(output_sample_rate));
  mel_warper_ = &prerequisite_data.mel_warper();
  unvoiced_scale_ = 1;
  postfilter_enhancement_factor_ = 0;
  REQUIRE_AS(set_phase_dispersion(kPhaseDispersion), "set_phase_dispersion(kPhaseDispersion)");
  return true;
}

bool SpectralSamplerBase::set_output_sample_rate(float output_sample_rate) {
  if (output_sample_rate == -1) return true;
  if (output_sample_rate == 0) {
    if (input_sample_rate_ == -1) return true;
    output_sample_rate = input_sample_rate_;
  }
  REQUIRE_LE(output_sample_rate, input_sample_rate_);
  output_sample_rate_ = output_sample_rate;
  frequency_scale_ = kPhaseUnitsPerTurn / output_sample_rate_;
  return true;
}

bool SpectralSamplerBase::set_phase_dispersion(float phase_dispersion) {
  phase_dispersion_ = phase_dispersion;
  REQUIRE_AS(
      random_phase_pulse_generator_.Initialize(output_sample_rate_, phase_dispersion_, &math_),
      "random_phase_pulse_generator_.Initialize( output_sample_rate_, phase_dispersion_, "
      "&math_)");
  return true;
}

bool SpectralSamplerBase::set_postfilter_enhancement_factor(float postfilter_enhancement_factor) {
  REQUIRE_COMPARISON(postfilter_enhancement_factor, "postfilter_enhancement_factor", >=, 0.0f,
                     "0.0f");
  REQUIRE_COMPARISON(postfilter_enhancement_factor, "postfilter_enhancement_factor", <=, 10.0f,
                     "10.0f");
  postfilter_enhancement_factor_ = postfilter_enhancement_factor;
  return true;
}

bool SpectralSamplerBase::set_unvoiced_scale_factor_in_dB(float db) {
  REQUIRE(IsGoodValue(db));
  unvoiced_scale_ = std::pow(10.0f, db / 20);
  return true;
}

HarmonicSamplerContext SpectralSamplerBase::Context(bool with_morphing) {
  HarmonicSamplerContext context{&math_, mel_warper_, input_sample_rate_, output_sample_rate_,
                                 postfilter_enhancement_factor_};
  if (with_morphing && speech_morphing_ != nullptr && speech_morphing_->active()) {
    context.speech_morphing = speech_morphing_;
  }
  return context;
}

bool SpectralSamplerBase::NormalizeAmplitudesAndFrequencies(SpeechFrame* frame) const {
  REQUIRE_COMPARISON(frame->amplitudes.size(), "frame->amplitudes.size()", ==,
                     frame->frequencies.size(), "frame->frequencies.size()");
  // An unvoiced amplitude takes the gain and then its own scale, each rounded; not their product.
  const float gain = std::sqrt(frame->f0_actual / (output_sample_rate_ * 0.5f));
  for (float& amplitude : frame->amplitudes) amplitude *= gain;
  if (!frame->voiced()) {
    for (float& amplitude : frame->amplitudes) amplitude *= unvoiced_scale_;
  }
  for (float& frequency : frame->frequencies) frequency *= frequency_scale_;
  return true;
}

bool SpectralSamplerBase::GeneratePhasesAtGci(PhaseModelsForMcep* sampler, SpeechFrame* frame) {
  frame->phases.assign(frame->num_sinusoids, 0);
  switch (phase_model_) {
    case LumethParams::UNKNOWN:
      LOG(ERROR) << "Error: !(kUnknownPhaseModel)";
      return false;
    case LumethParams::RANDOM:
      REQUIRE_AS(random_phase_pulse_generator_.GeneratePulse(&frame->phases),
                 "random_phase_pulse_generator_.GeneratePulse( &frame->phases)");
      return true;
    case LumethParams::MINIMUM:
      REQUIRE_AS(sampler != nullptr, "kThereIsNoDefaultMinimumPhaseImplementation");
      REQUIRE_AS(sampler->DeriveMinimumPhase(frame->raw_amplitudes, frame->t0, &frame->phases),
                 "sampler.DeriveMinimumPhase( frame->raw_amplitudes, frame->t0, &frame->phases)");
      return true;
    case LumethParams::MAXIMUM:
      REQUIRE_AS(sampler != nullptr, "kThereIsNoDefaultMaximumPhaseImplementation");
      REQUIRE_AS(sampler->DeriveMaximumPhase(frame->raw_amplitudes, frame->t0, &frame->phases),
                 "sampler.DeriveMaximumPhase( frame->raw_amplitudes, frame->t0, &frame->phases)");
      return true;
    case LumethParams::PSEUDO_MIXED:
      REQUIRE_AS(sampler != nullptr, "kThereIsNoDefaultMixedPhaseImplementation");
      REQUIRE_AS(
          sampler->DerivePseudoMixedPhase(frame->raw_amplitudes, frame->t0, &frame->phases),
          "sampler.DerivePseudoMixedPhase( frame->raw_amplitudes, frame->t0, &frame->phases)");
      return true;
  }
  return true;
}

template <typename AmplitudeSampler, typename AperiodicitySampler>
bool SpectralSamplerBase::SampleWithAperiodicities(SpeechFrame* frame) {
  if (frame == nullptr) {
    LOG(ERROR) << "Error: frame == nullptr";
    return false;
  }
  if (!frame->amplitudes.empty()) return true;
  const int t0_analysis = static_cast<int>(std::round(input_sample_rate_ / frame->f0_actual));
  const float t0_synthesis = output_sample_rate_ / frame->f0_actual;
  REQUIRE_COMPARISON(std::fabs(frame->t0 - t0_synthesis), "fabs(frame->t0 - t0_synthesis)", <, 1e-2,
                     "1e-2");

  AmplitudeSampler spectral_sampler;
  REQUIRE_AS(spectral_sampler.Initialize(Context(true)),
             "spectral_sampler.Initialize( math_, mel_warper(), input_sample_rate_, "
             "output_sample_rate_, postfilter_enhancement_factor_, speech_morphing_)");
  REQUIRE_AS(spectral_sampler(frame->raw_amplitudes, t0_analysis, &frame->amplitudes),
             "spectral_sampler(frame->raw_amplitudes, t0_analysis, &frame->amplitudes)");

  if (!frame->voiced() || frame->flat_excitation) {
    frame->aperiodicities.assign(frame->amplitudes.size(), 0);
  } else {
    AperiodicitySampler aperiodicity_sampler;
    REQUIRE_AS(aperiodicity_sampler.Initialize(Context(true)),
               "aperiodicity_sampler.Initialize( math_, mel_warper(), input_sample_rate_, "
               "output_sample_rate_, postfilter_enhancement_factor_, speech_morphing_)");
    REQUIRE_AS(aperiodicity_sampler(frame->raw_aperiodicities, t0_analysis, &frame->aperiodicities),
               "aperiodicity_sampler( frame->raw_aperiodicities, t0_analysis, "
               "&frame->aperiodicities)");
  }
  REQUIRE_COMPARISON(frame->amplitudes.size(), "frame->amplitudes.size()", ==,
                     frame->aperiodicities.size(), "frame->aperiodicities.size()");
  frame->num_sinusoids = frame->amplitudes.size();
  frame->frequencies.resize(frame->num_sinusoids);
  for (int i = 0; i < frame->num_sinusoids; ++i) frame->frequencies[i] = (i + 1) * frame->f0_actual;

  if (frame->flat_excitation) {
    frame->phases.assign(frame->num_sinusoids, 0);
  } else {
    PhaseModelsForMcep* phase_sampler = nullptr;
    if constexpr (std::is_base_of_v<PhaseModelsForMcep, AmplitudeSampler>) {
      phase_sampler = &spectral_sampler;
    }
    REQUIRE_AS(GeneratePhasesAtGci(phase_sampler, frame),
               "GeneratePhasesAtGci(spectral_sampler, frame)");
  }
  REQUIRE(NormalizeAmplitudesAndFrequencies(frame));
  REQUIRE(frame->Sanity());
  return true;
}

bool SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter::Sample(SpeechFrame* frame) {
  return SampleWithAperiodicities<SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter,
                                  SampleBandDbAperiodicitiesAtHarmonicFrequencies>(frame);
}

bool SpectralSamplerForMelLspWithBandAperiodicities::Sample(SpeechFrame* frame) {
  return SampleWithAperiodicities<SampleMelLspSpectraAtHarmonicFrequencies,
                                  SampleBandDbAperiodicitiesAtHarmonicFrequencies>(frame);
}

bool SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter::Sample(SpeechFrame* frame) {
  return SampleWithAperiodicities<SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter,
                                  SampleDbAperiodicitiesAtHarmonicFrequencies>(frame);
}

bool SpectralSamplerForMcep::Sample(SpeechFrame* frame) {
  if (!frame->amplitudes.empty()) return true;
  REQUIRE_COMPARISON(std::fabs(frame->t0 - input_sample_rate() / frame->f0_actual),
                     "fabs(frame->t0 - this->input_sample_rate() / frame->f0_actual)", <, 1e-2,
                     "1e-2");
  SampleMcepSpectraAtHarmonicFrequencies spectral_sampler;
  REQUIRE_AS(spectral_sampler.Initialize(Context(false)),
             "spectral_sampler.Initialize( this->math_, this->mel_warper(), "
             "this->input_sample_rate(), this->output_sample_rate(), "
             "this->postfilter_enhancement_factor())");
  if (frame->voiced()) {
    REQUIRE(SampleMcepSpectraAndMcepAperiodicitiesAtHarmonicFrequencies(
        &math_, *mel_warper_, frame->raw_amplitudes, frame->raw_aperiodicities, frame->t0,
        output_sample_rate_, &frame->amplitudes, &frame->aperiodicities));
  } else {
    REQUIRE_AS(spectral_sampler(frame->raw_amplitudes, frame->t0, &frame->amplitudes),
               "spectral_sampler(frame->raw_amplitudes, frame->t0, &frame->amplitudes)");
    frame->aperiodicities.assign(frame->amplitudes.size(), 0);
  }
  frame->phases.assign(frame->num_sinusoids, 0);
  REQUIRE_AS(random_phase_pulse_generator_.GeneratePulse(&frame->phases),
             "this->random_phase_pulse_generator_.GeneratePulse( &frame->phases)");
  REQUIRE_AS(NormalizeAmplitudesAndFrequencies(frame),
             "this->NormalizeAmplitudesAndFrequencies(frame)");
  REQUIRE(frame->Sanity());
  return true;
}

}  // namespace speech::fenra
