#include "pictor/face_toolkit/ebs/values/complex.h"

#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr int32_t kQuarterTurn = ebs_Phase::kHalfTurn / 2;
constexpr double kRadiansPerUnit = M_PI / ebs_Phase::kHalfTurn;

ebs_PhaseTables buildTables() {
  ebs_PhaseTables tables;
  for (int bin = 0; bin < tables.kBins; ++bin) {
    const double centre = (bin + 0.5) * (2 * M_PI / tables.kBins);
    tables.sine[bin] = static_cast<float>(std::sin(centre));
    tables.cosine[bin] = static_cast<float>(std::cos(centre));
  }
  for (int step = 0; step <= tables.kRatioSteps; ++step) {
    const double radians = std::atan(static_cast<double>(step) / tables.kRatioSteps);
    tables.arcTangent[step] =
        static_cast<uint16_t>(std::floor(0.5 + radians * (ebs_Phase::kHalfTurn / M_PI)));
  }
  return tables;
}

// The angle of a ratio from 0 to 1. NaN, as from 0 / 0, gives 0.
int32_t arcTangent(float ratio) {
  if (std::isnan(ratio)) return 0;
  return ebs_phaseTables().arcTangent[std::lrint(ratio * ebs_PhaseTables::kRatioSteps)];
}

// A table's value at the angle, corrected by the table of its derivative.
float interpolate(int16_t angle, const float* values, const float* slopes, float slopeSign) {
  const auto units = static_cast<uint16_t>(angle);
  const int bin = units / ebs_PhaseTables::kUnitsPerBin;
  const int offset = units % ebs_PhaseTables::kUnitsPerBin - ebs_PhaseTables::kUnitsPerBin / 2;
  const float change = static_cast<float>(offset) * slopes[bin];
  return static_cast<float>(values[bin] + slopeSign * change * kRadiansPerUnit);
}

}  // namespace

const ebs_PhaseTables& ebs_phaseTables() {
  static const ebs_PhaseTables tables = buildTables();
  return tables;
}

ebs_Complex::ebs_Complex(const ebs_AbsPhase& polar)
    : re(polar.abs * polar.phase.cos()), im(polar.abs * polar.phase.sin()) {}

float ebs_Complex::abs() const {
  return static_cast<float>(std::sqrt(double{im} * im + double{re} * re));
}

void ebs_Complex::write(esm_OutStream& out) const {
  out.label("( ") << re;
  out.label(" + i") << im;
  out.label(" )");
}

void ebs_Complex::read(esm_InStream& in) {
  in.label("(") >> re;
  in.label("+ i") >> im;
  in.label(")");
}

ebs_Phase::ebs_Phase(float x, float y) {
  if (x == 0 && y == 0) return;
  const float width = std::abs(x);
  const float height = std::abs(y);
  int32_t units =
      width > height ? arcTangent(height / width) : kQuarterTurn - arcTangent(width / height);
  if (x < 0) units = kHalfTurn - units;
  angle = static_cast<int16_t>(y < 0 ? -units : units);
}

float ebs_Phase::sin() const {
  const ebs_PhaseTables& tables = ebs_phaseTables();
  return interpolate(angle, tables.sine, tables.cosine, 1);
}

float ebs_Phase::cos() const {
  const ebs_PhaseTables& tables = ebs_phaseTables();
  return interpolate(angle, tables.cosine, tables.sine, -1);
}

void ebs_Phase::write(esm_OutStream& out) const {
  if (out.isText()) {
    out << static_cast<double>(angle) / kHalfTurn << "PI ";
  } else {
    out << angle;
  }
}

void ebs_Phase::read(esm_InStream& in) {
  if (!in.isText()) {
    in >> angle;
    return;
  }
  const auto halfTurns = in.value<float>();
  in.expect("PI");
  // The rounded units wrap into the 16 bits, so 70000PI is 0 like any whole number of turns. Only
  // beyond 64 bits, where the conversion itself would be undefined, do they saturate first.
  const auto units = base::SaturatingCast<int64_t>(std::rint(halfTurns * kHalfTurn));
  angle = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(units)));
}

void ebs_AbsPhase::write(esm_OutStream& out) const {
  out << abs;
  out.label(" exp( ") << phase;
  out.label("i ) ");
}

void ebs_AbsPhase::read(esm_InStream& in) {
  in >> abs;
  // The blank belongs to the literal: a label would be trimmed and pass "exp(" without it.
  if (in.isText()) in.expect("exp( ");
  in >> phase;
  in.label("i )");
}

}  // namespace pictor
