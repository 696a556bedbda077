// A trained two-class support vector machine, and the records of the run that trained one.
#pragma once

#include <cfloat>

#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

class est_SVM : public ets_ScalarMap {
  EBS_VALUE_CLASS(est_SVM, ets_ScalarMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarMap);

  // The decision value, whose sign is the class. Throws when coefficients are missing, a support
  // vector is too short, or the kernel is no ets_ScalarRelation.
  float map(const ets_FloatVec& vec) const override;
  void clear() override { *this = est_SVM(); }

  ets_FloatVecArr vecArrE;
  ebs_FloatArr cffArrE;  // One for each support vector.
  float thrE = 0;
  ebs_ObjectRef kernelRefE;  // Empty for the dot product.
};

class est_SVMTrainParam : public ebs_Object {
  EBS_VALUE_CLASS(est_SVMTrainParam, ebs_Object);

 public:
  float smbE = FLT_MAX;  // The soft margin's bound.
  float tolE = 0.001f;
  float epsE = 1e-6f;
  bool cacheMatrixE = false;
  int32_t maxIterationsE = -1;
};

class est_SVMTrainData : public ebs_Object {
  EBS_VALUE_CLASS(est_SVMTrainData, ebs_Object);

 public:
  // Keeps the parameters.
  void clear() override;

  ebs_ObjectRef kernelRefE;
  est_SVMTrainParam trainParamE;

  // The training vectors, with their classes, multipliers and cached errors.
  ets_FloatVecArr vecArrE;
  ebs_IntArr clsArrE;
  ebs_FloatArr alpArrE;
  ebs_FloatArr errArrE;

  int32_t maxErrIndE = 0;
  int32_t minErrIndE = 0;
  float rndSeedE = 0;
  ets_FloatVecArr kernelMatrixE;
  float thrE = 0;
};

}  // namespace pictor
