// The value of one linguistic feature while it is computed: a type and a slot for each type.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vocalis/schemas/features/features.pb.h"

namespace speech::tts {

struct FeatureValue {
  static FeatureValue Bool(bool value) { return With(BOOL, &FeatureValue::bool_value, value); }
  static FeatureValue Int(int32_t value) { return With(INT, &FeatureValue::int_value, value); }
  static FeatureValue Float(float value) { return With(FLOAT, &FeatureValue::float_value, value); }
  static FeatureValue String(std::string value) {
    return With(STRING, &FeatureValue::string_value, std::move(value));
  }
  static FeatureValue Vector(std::vector<float> value) {
    return With(FLOAT_VECTOR, &FeatureValue::vector_value, std::move(value));
  }

  LinguisticFeatureValType type = BOOL;
  bool bool_value = false;
  int32_t int_value = 0;
  std::string string_value;
  float float_value = 0;
  std::vector<float> vector_value;

 private:
  template <typename Slot, typename Value>
  static FeatureValue With(LinguisticFeatureValType type, Slot FeatureValue::*slot, Value value) {
    FeatureValue made;
    made.type = type;
    made.*slot = std::move(value);
    return made;
  }
};

}  // namespace speech::tts
