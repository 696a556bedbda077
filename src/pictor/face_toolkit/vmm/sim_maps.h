// Corrections of a similarity against a model for the model's size: a large model has more
// chances to match by accident, so its similarities are pulled down.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

// Changes nothing.
class vmm_ModelSimMap : public ebs_Object {
  EBS_CLASS(vmm_ModelSimMap, ebs_Object);

 public:
  vmm_ModelSimMap() = default;

  virtual double map(double sim, double size) const { return sim; }
  // The raw similarity that `map` turns into the given one.
  virtual double inverseMap(double sim, double size) const { return sim; }
};

// Shifts a similarity by d = a - b log10(size), the size taken between 1 and the cap. Below t min
// the similarity is scaled instead, so that 0 stays 0, and above t max interpolated, so that 1
// stays 1. Writing checks that the fields make a sound map, after the body is written.
class vmm_LogSizeSimMap : public vmm_ModelSimMap {
  EBS_CLASS(vmm_LogSizeSimMap, vmm_ModelSimMap);

 public:
  vmm_LogSizeSimMap() = default;

  double map(double sim, double size) const override;
  double inverseMap(double sim, double size) const override;

  void checkConsistency() const;

  int32_t clusterSizeCapE = 1000;
  float aE = 1.0f;
  float bE = 0.0f;
  float tMinE = 0.0f;
  float tMaxE = 1.0f;

 private:
  double shift(double size) const;
};

}  // namespace pictor
