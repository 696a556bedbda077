#include "vocalis/grammar/compact/low_order_compactor.h"

namespace speech {

float MinHalfMagnitude() {
  static const float magnitude = HalfToFloat(0x0001);
  return magnitude;
}

float MaxHalfMagnitude() {
  static const float magnitude = HalfToFloat(0x7BFF);
  return magnitude;
}

}  // namespace speech
