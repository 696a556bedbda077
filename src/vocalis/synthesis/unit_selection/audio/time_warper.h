// The map between a unit's analysis time and its synthesis time once PSOLA has changed its length:
// two piecewise-linear interpolators through the pitchmark pairs, one each way.
#pragma once

#include <vector>

#include "vocalis/synthesis/dsp/interpolator.h"

namespace speech::fenra {

class TimeWarper {
 public:
  // Knots at every pair that moves both times forward, with far points on either side so that
  // times outside the unit map along the first and last pairs' lines. The lists must be as long as
  // each other, or the warper is invalid.
  TimeWarper(const std::vector<float>& analysis, const std::vector<float>& synthesis);
  // The interpolators point into the knots: a copy is built anew from the instants.
  TimeWarper(const TimeWarper&) = delete;
  TimeWarper& operator=(const TimeWarper&) = delete;

  bool valid() const { return valid_; }
  const std::vector<float>& analysis_times() const { return analysis_; }
  const std::vector<float>& synthesis_times() const { return synthesis_; }

  float AnalysisToSynthesis(float time) { return to_synthesis_.Interpolate(time); }
  float SynthesisToAnalysis(float time) { return to_analysis_.Interpolate(time); }

 private:
  bool valid_ = false;
  std::vector<float> analysis_;  // The instants as given, for copying.
  std::vector<float> synthesis_;
  std::vector<float> analysis_knots_;
  std::vector<float> synthesis_knots_;
  InterpolatorLinear to_synthesis_;
  InterpolatorLinear to_analysis_;
};

}  // namespace speech::fenra
