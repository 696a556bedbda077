// The prosody that the selected units of an utterance actually have, and the prosody models that
// turn it towards what markup asks for.
//
// The source prosody is a pitch track on the 5 ms factor grid and a map between seconds and
// phoneme addresses (phoneme k starts at address k, its join lies at k + 0.5). A model is fitted to
// the source over one segment (an utterance item or a span) and compared with a target model; the
// pair becomes per-frame "f0" or "dur" factors, multiplied into a factor track.
//
// A model is a float list whose last value is the blend weight w: the new value is the target plus
// w times the source's deviation from its own model. Pitch models: "mean" (target mean in Hz, 0 to
// keep the source mean), "piecewiselinear" (knots of relative time and Hz, all 0 for the fitted
// source line) and "CopyCat" (knots to copy); the "...WithPhonemeAddressing" forms give knot times
// as phoneme addresses, 1 being the segment's start. Duration model: "mean" (target length in
// milliseconds).
//
// Every failure writes one error line and returns false.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vocalis/synthesis/dsp/interpolator.h"
#include "vocalis/synthesis/linguistic/items/linguistic_item.h"

namespace speech::fenra {

// Factor name to track, one value per 5 ms frame.
using FactorTracks = std::map<std::string, std::vector<float>>;

class SourceProsody {
 public:
  static constexpr float kMinAcceptablePitch = 50;   // Hz.
  static constexpr float kMaxAcceptablePitch = 400;  // Hz.

  SourceProsody() = default;
  // The interpolators point into the time axes.
  SourceProsody(const SourceProsody&) = delete;
  SourceProsody& operator=(const SourceProsody&) = delete;

  // Reads each specification item's "val_duration_left" and "val_duration_right" and the five F0
  // values "val_f0_first" ... "val_f0_last" of its selected unit, which lie in the item's map
  // `path`, or in the path the item names in "nbest_use_path" (its own features when `path` is
  // empty); an F0 above 1000 Hz counts as unvoiced.
  bool EstimateSourceProsody(const LinguisticStream& specification, const std::string& path);

  // The segment that the next model covers, in seconds from the utterance start.
  void SetSegment(float start_time, float mid_time, float end_time);

  // Multiplies `modifications[factor]` (a neutral track when absent) by the factors of the model
  // `name`, "model_<factor>_<type>", over the current segment.
  bool UpdateModificationsFromModel(const std::string& name, const std::vector<float>& params,
                                    FactorTracks* modifications);

  // The parts of the above, for the factor ("f0" or "dur") and model type.
  bool EstimateModificationFactorsFromModel(const std::string& factor, const std::string& type,
                                            const std::vector<float>& params,
                                            std::vector<float>* factors);
  // Fills the frames [start, end] of the three vectors, which have the track's length: the log
  // pitch of the source (-inf where unvoiced), the source's model and the target model.
  bool ComputePitchModel(const std::string& type, const std::vector<float>& params, int* start,
                         int* end, std::vector<float>* source, std::vector<float>* source_model,
                         std::vector<float>* target_model);
  // The same for durations, in seconds.
  bool ComputeDurationModel(const std::string& type, const std::vector<float>& params, int* start,
                            int* end, std::vector<float>* source, std::vector<float>* source_model,
                            std::vector<float>* target_model);

  // Whether the axes and the segment are consistent.
  bool SanityCheckSourceProsody() const;
  // Where phoneme address `address` falls in the current segment, 0 at its start and 1 at its end;
  // address 1 is the segment's start.
  float PhonemeAddressToRelativeTime(float address);

  // Source F0 in Hz per frame, 0 where unvoiced. Its length is that of every factor track.
  const std::vector<float>& pitch() const { return pitch_; }
  float total_duration() const { return total_duration_; }
  const std::vector<float>& time_in_seconds() const { return time_in_seconds_; }
  const std::vector<float>& time_in_phonemes() const { return time_in_phonemes_; }

 private:
  bool ComputePitchModel_Mean(const std::vector<float>& params, int start, int end,
                              const std::vector<float>& source, std::vector<float>* source_model,
                              std::vector<float>* target_model) const;
  bool ComputePitchModel_PiecewiseLinear(const std::string& type, const std::vector<float>& params,
                                         int start, int end, const std::vector<float>& source,
                                         std::vector<float>* source_model,
                                         std::vector<float>* target_model);
  bool ComputePitchModel_CopyCat(const std::string& type, const std::vector<float>& params,
                                 int start, int end, const std::vector<float>& source,
                                 std::vector<float>* source_model,
                                 std::vector<float>* target_model);
  struct ContourTarget;
  // The knots of a contour model: relative times in the segment and log pitch (-inf for 0 where
  // `allow_zero`). `pairs` is the number of (time, Hz) pairs read from the front of `params`.
  bool ReadContourKnots(bool phoneme_addressing, const std::vector<float>& params, int pairs,
                        bool allow_zero, ContourTarget* target);

  std::vector<float> time_in_seconds_;
  std::vector<float> time_in_phonemes_;
  std::vector<float> pitch_;
  float start_time_ = 0;
  float mid_time_ = 0;
  float end_time_ = 0;
  float total_duration_ = 0;
  InterpolatorLinear seconds_to_phonemes_;
  InterpolatorLinear phonemes_to_seconds_;
};

// Frame vectors are checked against each other before a contour model is written into them.
bool ComputePitchModel_SanityChecks(const std::vector<float>& target_times,
                                    const std::vector<float>& target_values, int start, int end,
                                    const std::vector<float>& source,
                                    const std::vector<float>& source_model,
                                    const std::vector<float>& target_model);

}  // namespace speech::fenra
