#include "vocalis/synthesis/unit_selection/audio/time_warper.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {
namespace {

constexpr float kFarKnot = -1000.0f;   // Before any time of a unit.
constexpr float kFarFactor = 1000.0f;  // Scales the last pair far beyond the unit.

}  // namespace

TimeWarper::TimeWarper(const std::vector<float>& analysis, const std::vector<float>& synthesis)
    : analysis_(analysis), synthesis_(synthesis) {
  if (analysis.size() != synthesis.size()) {
    FENRA_LOG_ERROR(
        "TimeWarper: number of analysis time instants (%d) should be  equal to the number of "
        "synthesis time instants (%d)",
        static_cast<int>(analysis.size()), static_cast<int>(synthesis.size()));
    return;
  }
  // Without instants there is no first pair to anchor the map: the warper stays invalid rather
  // than read a first instant that is not there.
  if (analysis.empty()) return;
  analysis_knots_ = {kFarKnot, analysis[0]};
  synthesis_knots_ = {kFarKnot, synthesis[0]};
  for (size_t i = 1; i < analysis.size(); ++i) {
    if (analysis[i] > analysis[i - 1] && synthesis[i] > synthesis[i - 1]) {
      analysis_knots_.push_back(analysis[i]);
      synthesis_knots_.push_back(synthesis[i]);
    }
  }
  analysis_knots_.push_back(analysis.back() * kFarFactor);
  synthesis_knots_.push_back(synthesis.back() * kFarFactor);
  valid_ = to_synthesis_.Initialize(analysis_knots_, synthesis_knots_) &&
           to_analysis_.Initialize(synthesis_knots_, analysis_knots_);
}

}  // namespace speech::fenra
