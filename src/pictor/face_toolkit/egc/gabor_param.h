// The bank of Gabor wavelets that images are convolved with: one wave vector k, one width sigma and
// one precision (how many kernel widths a kernel covers) per wavelet. A bank is generated from six
// numbers, level by level from the highest frequency down, or given entry by entry; it remembers
// which and is stored in the shorter form when it can.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ets/geometry/vector_arrays.h"

namespace pictor {

class egc_GaborParam : public ebs_Object {
  EBS_VALUE_CLASS(egc_GaborParam, ebs_Object);

 public:
  egc_GaborParam() = default;

  // Wavelet l * directions + d has the length maximum * factor^l and the angle d * pi / directions,
  // so the directions cover half a turn. The bank is sorted exactly when factor <= 1.
  void createKArr(int32_t levels, int32_t directions, double maximum, double factor, double sigma,
                  double precision);

  // Both turn the bank into the array form. The index must lie inside the bank.
  void size(int32_t count);
  void setKernel(int32_t index, const ets_Float2DVec& k, float sigma, float precision);

  int32_t size() const { return kArrE.size(); }

  // Recomputes the wave-vector lengths from the wave vectors.
  void updateKLengths();

  // True unless some length exceeds the one before it by more than a ratio 1 / 0.999; lengths of
  // 0 or less are not tested.
  bool isSorted() const;

  // The first entry behind the `skip` highest levels, and the end in front of the `skip` lowest;
  // both throw when the bank is not sorted.
  int32_t highLevelBeginIndex(int32_t skip) const;
  int32_t lowLevelEndIndex(int32_t skip) const;

  // Parametric banks compare their six numbers, others their arrays; floats within 1e-4.
  bool equals(const ebs_Object& other) const override;
  // The same without the precisions.
  virtual bool isCompatible(const egc_GaborParam& other) const;

  // Empties the arrays; the flags and the six numbers stay.
  void clear() override;

  const ets_Float2DVecArr& kArr() const { return kArrE; }
  const ebs_FloatArr& kLengthArr() const { return kLengthArrE; }
  const ebs_FloatArr& sigmaArr() const { return sigmaArrE; }
  const ebs_FloatArr& precisionArr() const { return precisionArrE; }
  bool parametric() const { return parametricE; }
  bool sorted() const { return sortedE; }
  int32_t levels() const { return levelsE; }
  int32_t directions() const { return directionsE; }
  float maximum() const { return maximumE; }
  float factor() const { return factorE; }
  float sigma() const { return sigmaE; }
  float precision() const { return precisionE; }

 private:
  void writeBody(esm_OutStream& out) const;
  void readBody(esm_InStream& in);
  void takeArrays();
  bool sameBank(const egc_GaborParam& other, bool withPrecision) const;

  ets_Float2DVecArr kArrE;
  ebs_FloatArr sigmaArrE;
  ebs_FloatArr precisionArrE;
  bool parametricE = false;
  bool sortedE = false;
  int32_t levelsE = 0;
  int32_t directionsE = 0;
  float maximumE = 0;
  float factorE = 0;
  float sigmaE = 0;
  float precisionE = 0;
  ebs_FloatArr kLengthArrE;  // derived, never stored
};

}  // namespace pictor
