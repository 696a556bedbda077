#include "vocalis/lexicon/specification/diphone_boundary_calculator.h"

#include "base/logging.h"
#include "base/strings.h"

namespace speech::tts {

bool DiphoneBoundaryCalculator::ValidateBoundaries(float phoneme_start, float phoneme_end,
                                                   const float* state_boundaries, int count) {
  // Strict comparisons, so that NaN fails them.
  if (count < 1) {
    if (phoneme_end > phoneme_start) return true;
    LOG(ERROR) << base::FormatToString("phoneme_end <= phoneme_start (%f > %f)", phoneme_end,
                                       phoneme_start);
    return false;
  }
  bool valid = true;
  if (!(state_boundaries[0] > phoneme_start)) {
    LOG(ERROR) << base::FormatToString("state_boundaries[0] <= phoneme_start (%f <= %f)",
                                       state_boundaries[0], phoneme_start);
    valid = false;
  }
  for (int i = 1; i < count; ++i) {
    if (state_boundaries[i] > state_boundaries[i - 1]) continue;
    LOG(ERROR) << base::FormatToString("state_boundaries[%d] <= state_boundaries[%d] (%f <= %f)", i,
                                       i - 1, state_boundaries[i], state_boundaries[i - 1]);
    valid = false;
  }
  if (!(phoneme_end > state_boundaries[count - 1])) {
    LOG(ERROR) << base::FormatToString("phoneme_end <= state_boundaries[%d] (%f <= %f)", count - 1,
                                       phoneme_end, state_boundaries[count - 1]);
    valid = false;
  }
  return valid;
}

bool DiphoneBoundaryCalculator::CalculateMidPoint(float phoneme_start, float phoneme_end,
                                                  bool use_central_state_mid,
                                                  const std::vector<float>& state_boundaries,
                                                  float* mid) {
  return MidPoint(phoneme_start, phoneme_end, use_central_state_mid, state_boundaries.data(),
                  state_boundaries.size(), mid);
}

bool DiphoneBoundaryCalculator::CalculateMidPoint(
    float phoneme_start, float phoneme_end, bool use_central_state_mid,
    const google::protobuf::RepeatedField<float>& state_boundaries, float* mid) {
  return MidPoint(phoneme_start, phoneme_end, use_central_state_mid, state_boundaries.data(),
                  state_boundaries.size(), mid);
}

bool DiphoneBoundaryCalculator::MidPoint(float phoneme_start, float phoneme_end,
                                         bool use_central_state_mid, const float* state_boundaries,
                                         int count, float* mid) {
  if (!ValidateBoundaries(phoneme_start, phoneme_end, state_boundaries, count)) return false;
  if (use_central_state_mid && count > 0) {
    // Of count + 1 states, the central one lies between boundaries half - 1 and half.
    const int half = count / 2;
    *mid =
        ((half > 0 ? state_boundaries[half - 1] : phoneme_start) + state_boundaries[half]) * 0.5f;
  } else {
    *mid = (phoneme_start + phoneme_end) * 0.5f;
  }
  return true;
}

}  // namespace speech::tts
