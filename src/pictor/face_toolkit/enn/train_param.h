// The records that describe a training run of a network: its limits and where target activities
// are placed. They hold values only; the runs that use them are elsewhere.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

// How long a training runs and on what share of the samples it tests.
class enn_TrainParam : public ebs_Object {
  EBS_CLASS(enn_TrainParam, ebs_Object);

 public:
  enn_TrainParam() = default;

  // The same class, not a derived one, and exactly the same values.
  bool equals(const ebs_Object& other) const override;

  int32_t noImproveEpochsE = 50;  // epochs without a better error before the run stops
  int32_t maxEpochsE = 100;
  float minErrorE = 0;
  float testFractionE = 0.25f;  // the share of the samples kept for testing
  bool shuffleE = true;
};

// Where a training places positive and negative target activities around a landmark.
class enn_ActivityScheme : public ebs_Object {
  EBS_CLASS(enn_ActivityScheme, ebs_Object);

 public:
  enn_ActivityScheme() = default;

  // The other is of this class or derived, with exactly the same values.
  bool equals(const ebs_Object& other) const override;

  float posDistanceE = 0;
  float negDistanceE = 0;
  int32_t patternTypeE = 0;
  int32_t positionsE = 0;
  float borderDistanceE = 0;
};

}  // namespace pictor
