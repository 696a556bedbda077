// The kernels of a support vector machine. Each throws when the second vector is the shorter.
#pragma once

#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {

// The dot product.
class est_IdentityKernel : public ets_ScalarRelation {
  EBS_VALUE_CLASS(est_IdentityKernel, ets_ScalarRelation);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarRelation);

  bool isLinear() const override { return true; }
  float relation(const ets_FloatVec& a, const ets_FloatVec& b) const override { return a * b; }
};

// exp(-|a - b|^2 / sigma^2), from a table; 0 from an exponent of about -9.875 on.
class est_GaussianKernel : public ets_ScalarRelation {
  EBS_VALUE_CLASS(est_GaussianKernel, ets_ScalarRelation);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarRelation);

  float relation(const ets_FloatVec& a, const ets_FloatVec& b) const override;
  float selfRelation(const ets_FloatVec&) const override { return 1; }

  float sigmaE = 1;
};

// The logistic function of factor * (a * b - threshold).
class est_FermiKernel : public ets_ScalarRelation {
  EBS_VALUE_CLASS(est_FermiKernel, ets_ScalarRelation);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarRelation);

  float relation(const ets_FloatVec& a, const ets_FloatVec& b) const override;
  float selfRelation(const ets_FloatVec&) const override { return 1; }

  float thresholdE = 0;
  float factorE = 1;
};

}  // namespace pictor
