#include "vocalis/synthesis/vocoder/lumeth/speech_morphing.h"

#include <cmath>

#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/vocoder/conversion/odfww_common.h"

namespace speech::fenra {

bool SpeechMorphing::Initialize(const MelFrequencyWarper* mel_warper,
                                const SpeechMorphingTransform& transform) {
  active_ = false;
  mel_warper_ = mel_warper;
  if (!transform.has_frequency_warp_weight()) return true;
  REQUIRE_AS(Initialize(transform.frequency_warp_weight()),
             "Initialize(speech_morphing.frequency_warp_weight())");
  return true;
}

bool SpeechMorphing::Initialize(const FrequencyWarpAndWeightTransforms& transforms) {
  REQUIRE(transforms.has_global());
  const FrequencyWarpAndWeightTransform& transform = transforms.global();
  REQUIRE(transform.has_linear_factor());
  linear_factor_ = static_cast<float>(transform.linear_factor());
  REQUIRE_AS((GetSourceTargetFrequenciesFromProto(transform, 0.0f, true, &source_freq_in_radians_,
                                                  &target_freq_in_radians_, &bias_mcep_)),
             "(GetSourceTargetFrequenciesFromProto(transform, 0.0f, true, "
             "&source_freq_in_radians_, &target_freq_in_radians_, &bias_mcep_))");
  // The linear warp: a factor above 1 compresses the source, below 1 the target.
  if (linear_factor_ > 1) {
    for (float& f : source_freq_in_radians_) f /= linear_factor_;
  } else {
    for (float& f : target_freq_in_radians_) f *= linear_factor_;
  }
  source_freq_in_mel_radians_.clear();
  target_freq_in_mel_radians_.clear();
  for (const float f : source_freq_in_radians_) {
    source_freq_in_mel_radians_.push_back(mel_warper_->Warp(f));
  }
  for (const float f : target_freq_in_radians_) {
    target_freq_in_mel_radians_.push_back(mel_warper_->Warp(f));
  }
  REQUIRE_AS(
      target_to_source_in_radians_.Initialize(target_freq_in_radians_, source_freq_in_radians_),
      "target_to_source_in_radians_.Initialize( target_freq_in_radians_, "
      "source_freq_in_radians_)");
  REQUIRE_AS(target_to_source_in_mel_radians_.Initialize(target_freq_in_mel_radians_,
                                                         source_freq_in_mel_radians_),
             "target_to_source_in_mel_radians_.Initialize( target_freq_in_mel_radians_, "
             "source_freq_in_mel_radians_)");

  REQUIRE(transforms.has_prosody());
  const ProsodyAdaptation& prosody = transforms.prosody();
  REQUIRE_GT(prosody.target_f0_mean().size(), 0);
  REQUIRE_GT(prosody.target_f0_std().size(), 0);
  REQUIRE_GT(prosody.source_f0_mean().size(), 0);
  REQUIRE_GT(prosody.source_f0_std().size(), 0);
  target_f0_mean_ = static_cast<float>(prosody.target_f0_mean(0));
  target_f0_std_ = static_cast<float>(prosody.target_f0_std(0));
  source_f0_mean_ = static_cast<float>(prosody.source_f0_mean(0));
  source_f0_std_ = static_cast<float>(prosody.source_f0_std(0));
  f0_deviation_ratio_ = target_f0_std_ / source_f0_std_;
  active_ = true;
  return true;
}

float SpeechMorphing::MapF0(float f0) const {
  if (!active_ || f0 <= 0) return f0;
  return std::exp(std::log(f0) + target_f0_mean_ - source_f0_mean_);
}

}  // namespace speech::fenra
