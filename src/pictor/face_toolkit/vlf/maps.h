// Two small maps of the local-feature detectors and classifiers.
//
// The angle map corrects an estimated pan or tilt: piecewise linear through its anchors
// (source -> destination, sources ascending) from (0, 0) to (90, 90), odd in the angle.
// The regression map turns a vector of class outputs into one score: a polynomial of every
// element, optionally after a vector map and exponentiated, shifted and clamped.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {

class vlf_AngleMap : public ebs_Object {
  EBS_VALUE_CLASS(vlf_AngleMap, ebs_Object);

 public:
  vlf_AngleMap() = default;

  float map(float angle) const;

  ebs_FloatArr srcArrE;  // ascending
  ebs_FloatArr dstArrE;
};

class vlf_MclRegSclMap : public ets_ScalarMap {
  EBS_VALUE_CLASS(vlf_MclRegSclMap, ets_ScalarMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarMap);

  vlf_MclRegSclMap() = default;

  // clamp((use exp ? e^p : p) - fix offs, min out, max out) with p = fPrd(in, vec) + map offs.
  float map(const ets_FloatVec& in) const override;

  // The sum over the elements x_i of the (pre-mapped) input of x_i^k * ref[i * order + k - 1]
  // for k = 1..order; throws unless ref holds order coefficients per element.
  float fPrd(const ets_FloatVec& in, const ets_FloatVec& ref) const;

  ebs_ObjectRef preMapE;  // an ets_VectorMap, or nothing
  int32_t orderE = 0;
  ets_FloatVec vecE;
  float mapOffsE = 0;
  bool useExpE = false;
  float fixOffsE = 0;
  float minOutE = 0;
  float maxOutE = 0;
};

}  // namespace pictor
