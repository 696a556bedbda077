#include "vocalis/synthesis/vocoder/lumeth/spectral_processor.h"

#include <algorithm>
#include <cmath>

#include "vocalis/framework/log/require.h"

namespace speech::fenra {
namespace {

constexpr float kLowestNoiseCutoffFrequency = 1000;
constexpr float kLowerSuggestedNoiseCutoffFrequency = 3500;
constexpr float kHigherSuggestedNoiseCutoffFrequency = 8000;
constexpr float kHighestAperiodicityBoost = 29;
constexpr float kNoiseTransitionHz = 400;
constexpr float kLowBandStartHz = 750;
constexpr float kLowBandEndHz = 1000;
constexpr float kOnsetSeconds = 0.02f;
constexpr float kUnvoicedCutoffHz = 500;
constexpr float kHalfTurn = 1024;

float Sigmoid(float z) { return 1 / (1 + std::exp(-z)); }

}  // namespace

float SpectralProcessor::Ramp::operator()(float f) const {
  if (f <= x[0]) return y[0];
  for (int i = 1; i < 4; ++i) {
    if (f <= x[i]) return y[i - 1] + (f - x[i - 1]) * (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
  }
  return y[3];
}

bool SpectralProcessor::Initialize(float sample_rate, int frame_size) {
  sample_rate_ = sample_rate;
  frequency_scale_ = 2048 / sample_rate;
  use_noise_modulation_ = true;
  voiced_run_ = 0;
  onset_samples_ = static_cast<int>(std::round(sample_rate * kOnsetSeconds));
  aperiodicity_boost_ = 10;
  frame_size_ = frame_size;
  for (int s = 1; s < kCurves; ++s) {
    const float low = Sigmoid(-0.25f * s);
    const float range = Sigmoid(0.75f * s) - low;
    for (int j = 0; j < kCurvePoints; ++j) {
      const float x = static_cast<float>(j) / (kCurvePoints - 1);
      curves_[s][j] = (Sigmoid(s * (x - 0.25f)) - low) / range;
    }
  }
  low_band_ = {{0, kLowBandStartHz * frequency_scale_, kLowBandEndHz * frequency_scale_,
                sample_rate * frequency_scale_},
               {0, 0, 1, 1}};
  REQUIRE(set_maximum_voiced_frequency(5200));
  return true;
}

bool SpectralProcessor::set_maximum_voiced_frequency(float maximum_voiced_frequency) {
  REQUIRE_GE(maximum_voiced_frequency, kLowestNoiseCutoffFrequency);
  REQUIRE_GE(maximum_voiced_frequency, kLowerSuggestedNoiseCutoffFrequency);
  REQUIRE_LE(maximum_voiced_frequency, kHigherSuggestedNoiseCutoffFrequency);
  maximum_voiced_frequency_ = maximum_voiced_frequency;
  // At the lowest rates the transition can pass the sample rate; the ramp's last point is then
  // moved with it, so that its points stay in order and the top of the band is still 1.
  high_band_ = {
      {0, maximum_voiced_frequency * frequency_scale_,
       (maximum_voiced_frequency + kNoiseTransitionHz) * frequency_scale_,
       std::max(sample_rate_, maximum_voiced_frequency + kNoiseTransitionHz) * frequency_scale_},
      {0, 0, 1, 1}};
  return true;
}

bool SpectralProcessor::set_aperiodicity_boost(float aperiodicity) {
  REQUIRE_COMPARISON(aperiodicity, "aperiodicity", >=, 0, "0");
  REQUIRE_LE(aperiodicity, kHighestAperiodicityBoost);
  aperiodicity_boost_ = aperiodicity;
  return true;
}

float SpectralProcessor::Randomisation(int curve, float aperiodicity) const {
  // The curves cover aperiodicities 0 to 1; a raw value outside (the ramps keep the others in)
  // takes the curve's end rather than a point past it.
  const float position = std::clamp(aperiodicity, 0.0f, 1.0f) * (kCurvePoints - 1);
  const int i = std::min(static_cast<int>(position), kCurvePoints - 2);
  return curves_[curve][i] + (position - i) * (curves_[curve][i + 1] - curves_[curve][i]);
}

void SpectralProcessor::ProcessVoiced(SpeechFrame* frame) {
  const int curve = std::max(static_cast<int>(aperiodicity_boost_), 2) - 1;
  const bool past_onset = frame->voiced_run_samples >= onset_samples_;
  for (int i = 0; i < frame->num_sinusoids; ++i) {
    const float f = frame->frequencies[i];
    float& a = frame->aperiodicities[i];
    if (past_onset) a = std::max(a, high_band_(f));
    a *= low_band_(f);
    frame->phases[i] += Randomisation(curve, a) * math_.UniformRandom() * kHalfTurn;
  }
}

void SpectralProcessor::ProcessUnvoiced(SpeechFrame* frame) {
  // A frame at a low rate can have fewer than five harmonics: its last one then stands for the
  // fifth, and one with none has nothing to shape. Silent low harmonics keep their level rather
  // than be scaled by 0 / 0.
  const int count = frame->num_sinusoids;
  if (count == 0) return;
  const float fifth = frame->frequencies[std::min(4, count - 1)];
  const float cutoff = std::max(1.05f * fifth, kUnvoicedCutoffHz * frequency_scale_);
  const int first = std::min(5, count);
  int smallest = 0;
  int largest = 0;
  for (int i = 1; i < first; ++i) {
    if (frame->amplitudes[i] < frame->amplitudes[smallest]) smallest = i;
    if (frame->amplitudes[i] > frame->amplitudes[largest]) largest = i;
  }
  const float ratio =
      frame->amplitudes[largest] > 0 ? frame->amplitudes[smallest] / frame->amplitudes[largest] : 1;
  // The low harmonics are brought down to the level of the weakest of the first five. The cutoff
  // lies above the loudest of them and below 2048, so the two maxima only keep the points in order.
  const Ramp gain = {{0, frame->frequencies[largest], std::max(cutoff, frame->frequencies[largest]),
                      std::max(2048.0f, cutoff)},
                     {ratio, ratio, 1, 1}};
  for (int i = 0; i < count; ++i) {
    frame->amplitudes[i] *= gain(frame->frequencies[i]);
    frame->phases[i] = math_.UniformRandom() * kHalfTurn;
  }
}

bool SpectralProcessor::Process(SpeechFrame* frame) {
  if (frame->processed) return true;
  // The harmonics are read and written up to the frame's count; a sampler that left the vectors
  // shorter is refused rather than read past.
  REQUIRE(frame->Sanity());
  if (frame->voiced()) {
    ProcessVoiced(frame);
  } else {
    ProcessUnvoiced(frame);
  }
  if (!use_noise_modulation_ || frame->voiced_run_samples < onset_samples_) {
    std::fill(frame->aperiodicities.begin(), frame->aperiodicities.end(), 0.0f);
  }
  frame->processed = true;
  return true;
}

}  // namespace speech::fenra
