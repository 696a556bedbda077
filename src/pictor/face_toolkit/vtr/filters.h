// Temporal filters that smooth landmark graphs from frame to frame.
//
// A rigid filter reduces each measured graph to a few rigid parameters (translation, log scale,
// rotation angles), smooths every parameter over time with its own scalar filter, and redraws the
// reference graph with the smoothed parameters.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

// One value over time.
class vtr_ScalarFilter : public ebs_Object {
  EBS_CLASS(vtr_ScalarFilter, ebs_Object);

 public:
  vtr_ScalarFilter() = default;

  // The next measurement starts afresh.
  virtual void reset() = 0;

  // The filtered value at that time.
  virtual float process(double time, float value) = 0;

  // With a weight on the measurement noise; the base ignores it.
  virtual float process(double time, float value, float weight) { return process(time, value); }

  // The value expected at that time.
  virtual float predict(double time) = 0;
};

// A constant-velocity Kalman filter of position and velocity.
class vtr_KalmanScalarFilter : public vtr_ScalarFilter {
  EBS_CLASS(vtr_KalmanScalarFilter, vtr_ScalarFilter);

 public:
  vtr_KalmanScalarFilter() = default;

  void reset() override { lastTimeE = kNoTime; }
  float process(double time, float value) override { return process(time, value, 1.0f); }
  float process(double time, float value, float weight) override;
  float predict(double time) override;

  ets_Float3DVec pInitE;  // initial covariance: position variance, velocity variance, cross term
  ets_Float3DVec qE;      // process noise per prediction, in the same order
  float rE = 0;           // measurement noise

 private:
  static constexpr double kNoTime = -3.4028234663852886e38;

  float xE = 0;
  float vE = 0;
  // A new filter starts as a reset one does. Starting at time 0 would fold its first measurement
  // into a made-up state at position 0 with no covariance, and with the default settings it would
  // then never leave 0.
  double lastTimeE = kNoTime;
  float p00E = 0;
  float p11E = 0;
  float p01E = 0;
};

// A graph over time.
class vtr_Filter : public ebs_Object {
  EBS_CLASS(vtr_Filter, ebs_Object);

 public:
  vtr_Filter() = default;

  // The next measurement starts afresh.
  virtual void reset() {}

  // Smooths the measured graph into outGraph and returns the confidence.
  virtual float process(float confidence, double timeStamp, const egp_SpatialGraph& inGraph,
                        egp_SpatialGraph& outGraph) const = 0;

  // The graph expected at that time and the last confidence, or 0 before any measurement.
  virtual float predict(double time, egp_SpatialGraph& outGraph) const = 0;

  // Higher values trust measurements less.
  virtual void setSmoothness(float smoothness) {}
};

// Smooths the rigid pose in space: translation, log scale, tilt, pan and roll.
class vtr_RigidFilter : public vtr_Filter {
  EBS_CLASS(vtr_RigidFilter, vtr_Filter);

 public:
  vtr_RigidFilter() = default;

  void reset() override { resetE = true; }
  float process(float confidence, double timeStamp, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override;
  float predict(double time, egp_SpatialGraph& outGraph) const override;
  void setSmoothness(float smoothness) override {
    smoothnessE = smoothness;
    reset();
  }

  // The parameters in the order in which the filters below smooth them.
  enum Param { kX, kY, kScale, kTilt, kPan, kRoll, kParamCount };

  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph
  // vtr_ScalarFilters by parameter; an absent one leaves its parameter as measured. They change as
  // they filter.
  mutable ebs_ObjectRef filtersE[kParamCount];
  float smoothnessE = 1.0f;

 private:
  // The transform of the centred reference graph by the current parameters.
  ets_Float3DAlt pose() const;

  mutable bool resetE = true;
  mutable float lastConfidenceE = 0;
  mutable double lastTimeE = 0;
  mutable float paramsE[kParamCount] = {};
};

// Smooths the rigid pose in the image plane: translation, log scale and roll.
class vtr_RigidPlanarFilter : public vtr_Filter {
  EBS_CLASS(vtr_RigidPlanarFilter, vtr_Filter);

 public:
  vtr_RigidPlanarFilter() = default;

  void reset() override { resetE = true; }
  float process(float confidence, double timeStamp, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override;
  float predict(double time, egp_SpatialGraph& outGraph) const override;
  void setSmoothness(float smoothness) override {
    smoothnessE = smoothness;
    reset();
  }

  enum Param { kX, kY, kScale, kRoll, kParamCount };

  ebs_ObjectRef refGraphE;                      // an egp_SpatialGraph
  mutable ebs_ObjectRef filtersE[kParamCount];  // vtr_ScalarFilters by parameter
  float smoothnessE = 1.0f;

 private:
  ets_Float3DAlt pose() const;

  mutable bool resetE = true;
  mutable float lastConfidenceE = 0;
  mutable double lastTimeE = 0;
  mutable float paramsE[kParamCount] = {};  // the roll in radians
};

}  // namespace pictor
