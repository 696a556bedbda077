#include "pictor/face_toolkit/ets/fast_fermi.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "base/c_locale.h"
#include "base/numbers.h"

namespace pictor {
namespace {

// On each side of 0.
constexpr int kSegments = 20;

struct Segment {
  float start;
  float slope;
};

// The table holds six significant digits of each piece's value and slope, not the exact ones: at
// 0.5 the activity is 0.622459, not 0.6224593, and networks and cue thresholds see these values.
float SixDigits(double value) {
  const base::ScopedCLocale locale;  // A JVM's locale could write a decimal comma.
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return base::StrToFloat(text);
}

const auto kTable = [] {
  const auto fermi = [](int halves) { return 1 / (1 + std::exp(-0.5 * halves)); };
  std::array<Segment, 2 * kSegments> table;
  for (int k = -kSegments; k < kSegments; ++k) {
    table[k + kSegments].start = SixDigits(fermi(k));
    table[k + kSegments].slope = SixDigits(2 * (fermi(k + 1) - fermi(k)));
  }
  return table;
}();

}  // namespace

float ets_fastFermi(float x) {
  // The piece is the nearest integer of 2x - 0.49999 formed in double and then taken as a float.
  // Every piece is then evaluated in single precision from its float constants.
  //
  // Inputs beyond the table (and NaN) are sorted out before the difference becomes a float, which
  // one past the float range would not survive, and the index is never narrowed to 16 bits, where
  // an input of which twice lies near a multiple of 65536 would wrap into the table and give an
  // activity far outside (0, 1).
  const double shifted = 2 * double{x} - 0.49999;
  if (!(std::fabs(shifted) <= 2 * kSegments + 1)) return x < 0 ? 0.00001f : 0.99999f;
  const float k = std::rint(static_cast<float>(shifted));
  if (!(k >= -kSegments && k < kSegments)) return x < 0 ? 0.00001f : 0.99999f;
  const Segment& segment = kTable[static_cast<int>(k) + kSegments];
  return segment.start + (x - 0.5f * k) * segment.slope;
}

double ets_halfTanh(double x) {
  if (x > 0) {
    const double e = std::exp(-x);
    return (1 - e) / (1 + e);
  }
  const double e = std::exp(x);
  return (e - 1) / (e + 1);
}

}  // namespace pictor
