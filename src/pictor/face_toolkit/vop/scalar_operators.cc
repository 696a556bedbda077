#include "pictor/face_toolkit/vop/scalar_operators.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(vop_LinInterpSclOp);

void vop_LinInterpSclOp::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writePoints, &Self::readPoints);
  s.copied(&Self::keyArrE);
  s.copied(&Self::valueArrE);
  s.afterRead(&Self::checkConsistency);
}

float vop_LinInterpSclOp::map(float value) const {
  const int32_t count = keyArrE.size();
  if (count == 0) return 0;
  const int32_t i = lastKeyAtOrBelow(value);
  if (i == count - 1 || value <= keyArrE[i]) return valueArrE[i];

  const float step = keyArrE[i + 1] - keyArrE[i];
  const float t = step > 0 ? (value - keyArrE[i]) / step : 0;
  // The upper share is rounded to float; the lower share and the sum stay in double.
  const float upper = t * valueArrE[i + 1];
  return static_cast<float>(upper + valueArrE[i] * (1.0 - t));
}

// Bisection by powers of two; 0 when the value is below the first key or NaN.
int32_t vop_LinInterpSclOp::lastKeyAtOrBelow(float value) const {
  const int32_t last = keyArrE.size() - 1;
  int32_t bit = 1;
  while (bit * 2 <= last) bit *= 2;
  int32_t index = 0;
  for (; bit > 0; bit /= 2) {
    const int32_t candidate = std::min(bit | index, last);
    if (value >= keyArrE[candidate]) index = candidate;
  }
  return index;
}

void vop_LinInterpSclOp::checkConsistency() const {
  constexpr const char* kSignature = "void vop_LinInterpSclOp::checkConsistency() const";
  if (keyArrE.size() != valueArrE.size()) {
    throw ert_Error("%s:\nsize mismatch (%i vs. %i)", kSignature, keyArrE.size(), valueArrE.size());
  }
  for (int32_t i = 0; i + 1 < keyArrE.size(); ++i) {
    if (keyArrE[i] > keyArrE[i + 1]) {
      throw ert_Error("%s:\nkeys must be sorted in ascending manner", kSignature);
    }
  }
}

// Text has a count and a line "key --> value" per point; binary the two arrays.
void vop_LinInterpSclOp::writePoints(esm_OutStream& out) const {
  if (!out.isText()) {
    out << keyArrE << valueArrE;
    return;
  }
  out.field("size = ", keyArrE.size());
  for (int32_t i = 0; i < keyArrE.size(); ++i) {
    out << keyArrE[i];
    out.label(" --> ") << valueArrE[i];
    out.label("\n");
  }
}

// Text may also give the points between braces, without a count.
void vop_LinInterpSclOp::readPoints(esm_InStream& in) {
  if (!in.isText()) {
    in >> keyArrE >> valueArrE;
    return;
  }
  keyArrE.size(0);
  valueArrE.size(0);
  const auto readPoint = [&] {
    keyArrE.append(in.value<float>());
    in.expect("-->");
    valueArrE.append(in.value<float>());
  };
  if (in.match("{")) {
    while (!in.match("}")) {
      if (in.eof()) in.parseError("'}' expected");
      readPoint();
    }
    return;
  }
  in.label("size =");
  const int32_t count = in.readCount();
  for (int32_t i = 0; i < count; ++i) readPoint();
}

EBS_DEFINE_CLASS(vop_LogitSclOp);

void vop_LogitSclOp::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("factor =  ", &Self::factorE).optional();
  s.field("offset =  ", &Self::offsetE).optional();
  s.field("min out = ", &Self::minOutE).optional();
  s.field("max out = ", &Self::maxOutE).optional();
}

float vop_LogitSclOp::map(float value) const {
  const double activation = static_cast<float>(offsetE + value * factorE);
  // exp of a non-positive number only, so that neither branch overflows.
  double e;
  double d;
  if (activation > 0) {
    e = std::exp(-activation);
    d = 1 - e;
  } else {
    e = std::exp(activation);
    d = e - 1;
  }
  const double logistic = (d / (e + 1) + 1) * 0.5;
  const float range = maxOutE - minOutE;
  return static_cast<float>(minOutE + logistic * range);
}

}  // namespace pictor
