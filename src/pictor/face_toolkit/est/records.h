// The stored results and settings of analyses that run elsewhere: linear estimation, linear
// discriminant analysis and independent component analysis.
#pragma once

#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

class est_FloatLinEstResult : public ebs_Object {
  EBS_VALUE_CLASS(est_FloatLinEstResult, ebs_Object);

 public:
  bool equals(const ebs_Object& other) const override;
  void clear() override { *this = est_FloatLinEstResult(); }

  ets_FloatVec inOffsetVectorE;
  ets_FloatVec outOffsetVectorE;
  ets_FloatMat matrixE;
};

// Has no data; files name it.
class est_LinearEstimator : public ebs_Object {
  EBS_VALUE_CLASS(est_LinearEstimator, ebs_Object);
};

class est_LDA : public ebs_Object {
  EBS_VALUE_CLASS(est_LDA, ebs_Object);

 public:
  void clear() override { *this = est_LDA(); }

  ebs_IntArr sizeArrE;  // Of the classes.
  ets_FloatVec avgE;
  ets_FloatVecArr avgArrE;
  ets_FloatMat sbMatE;  // The scatter between the classes,
  ets_FloatMat swMatE;  // and within them.
  ebs_FloatArr eigenValueArrE;
  ets_FloatMat eigenVectorMatE;
};

class est_ICA : public ebs_Object {
  EBS_VALUE_CLASS(est_ICA, ebs_Object);

 public:
  int32_t basisRetainedE = -1;
  int32_t componentsE = -1;
  int32_t methodE = 1;
  int32_t maxIterationsPerTryE = 500;
  int32_t maxTriesE = 5;
  float epsilonE = 0.0001f;
};

}  // namespace pictor
