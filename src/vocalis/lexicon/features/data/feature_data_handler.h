// Reads a specification's feature values back as text, in the order in which they were computed.
// Each type has a list of its own, and so a position of its own.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "vocalis/schemas/features/features.pb.h"

namespace speech::tts {

class FeatureDataHandler {
 public:
  // The record must outlive the handler, unchanged.
  explicit FeatureDataHandler(const FeatureData& data) : data_(data) {}

  // The next value of a LinguisticFeatureValType. A boolean is "1" or "0", and a vector only tells
  // its size. Empty when the type has no more values, or is none; the position then stays.
  std::string NextValue(unsigned type);

  // How many values of the type have been handed out.
  int position(LinguisticFeatureValType type) const { return positions_[type]; }

  // Whether exactly all values have been handed out. Logs the first type that has some left or
  // that was read beyond its last.
  bool CheckAllConsumed() const;

  // The latest value of each numeric type. Asking for a vector beyond the last empties the third.
  int last_int() const { return last_int_; }
  float last_float() const { return last_float_; }
  const std::vector<float>& last_float_vector() const { return last_float_vector_; }

 private:
  int NumValues(unsigned type) const;

  const FeatureData& data_;
  std::array<int, LinguisticFeatureValType_ARRAYSIZE> positions_ = {};
  int last_int_ = -1;
  float last_float_ = -1;
  std::vector<float> last_float_vector_;
};

}  // namespace speech::tts
