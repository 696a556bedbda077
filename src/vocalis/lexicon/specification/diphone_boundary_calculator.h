// Where the middle of a phoneme lies, from its start and end and the boundaries between the states
// of its model, in seconds. Nothing in the specification step calls it: its targets carry no time.
#pragma once

#include <vector>

#include "google/protobuf/repeated_field.h"

namespace speech::tts {

class DiphoneBoundaryCalculator {
 public:
  // Whether start, boundaries and end rise strictly; each fault is logged.
  static bool ValidateBoundaries(float phoneme_start, float phoneme_end,
                                 const float* state_boundaries, int count);

  // The middle of the phoneme, or with `use_central_state_mid` of its central state (the one left
  // of the centre when their number is even). False, leaving `mid` alone, for boundaries that do
  // not rise.
  static bool CalculateMidPoint(float phoneme_start, float phoneme_end, bool use_central_state_mid,
                                const std::vector<float>& state_boundaries, float* mid);
  static bool CalculateMidPoint(float phoneme_start, float phoneme_end, bool use_central_state_mid,
                                const google::protobuf::RepeatedField<float>& state_boundaries,
                                float* mid);

 private:
  static bool MidPoint(float phoneme_start, float phoneme_end, bool use_central_state_mid,
                       const float* state_boundaries, int count, float* mid);
};

}  // namespace speech::tts
