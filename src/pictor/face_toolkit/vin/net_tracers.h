// Tracers that run one network on the sample centred at the way point.
//
// vin_NetTracer reads an output vector: configured elements give the activity, the position
// offset, the scale and the angles, and limits turn implausible updates into a rejection.
// vin_HmsTracer reads an output image whose rows are weight profiles over their columns: each row
// gives a centroid in [-1, 1] and a mass, a row table says which row moves x, y, scale, roll, pan
// and tilt, and the activity is the total mass.
//
// Both take a float or an 8-bit network, held or named: a named one is resolved from the shared
// ebs_ObjectSSet given to attachSharedData, so that the tracers of a module share one network.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/vin/tracer_parts.h"
#include "pictor/face_toolkit/vlf/tracer.h"

namespace pictor {

class vin_NetTracer : public vlf_Tracer {
  EBS_CLASS(vin_NetTracer, vlf_Tracer);

 public:
  EBS_ASSIGNS_THROUGH(vlf_Tracer);

  vin_NetTracer() = default;

  // Copies of the referenced objects; throw "no ref graph specified" and "no specs specified".
  void getRefGraph(egp_SpatialGraph& graph) const override;
  void getSpecs(vlf_Specs& specs) const override;
  // The network's front area; 0 x 0 for a named network not yet attached. Throws "no network
  // specified" when no network is referenced.
  vlf_PatchSize sampleSize() const override;
  void specs(const vlf_Specs& specs) override;
  void refGraph(const egp_SpatialGraph& graph) override;

  // Throws "missing network", "invalid network", and for an index that it reads outside the
  // output.
  int32_t evaluate(const eim_ByteImage& image, vlf_WayPoint& wayPoint) const override;

  void attachSharedData(ebs_Object& shared) override { netE.attach(shared); }
  void detachSharedData(ebs_Object& shared) override { netE.detach(shared); }

  void clear() override;

  // Sample by warping with the way point's scale and roll; makes scale and roll updates add.
  bool warpInputE = false;
  vin_NetSlot netE;
  ebs_ObjectRef vecMapE;       // ets_VectorMap applied to the output, optional
  ebs_ObjectRef refGraphRefE;  // egp_SpatialGraph
  ebs_ObjectRef specsRefE;     // vlf_Specs
  // Output elements; -1: unused. x and y are used only together.
  int32_t actIndexE = -1;
  int32_t xIndexE = -1;
  int32_t yIndexE = -1;
  int32_t lScaleIndexE = -1;
  int32_t rollIndexE = -1;
  int32_t tiltIndexE = -1;
  int32_t panIndexE = -1;
  float rejThrE = -1;
  // Largest accepted updates; negative: no limit.
  float transLimitE = -1;
  float lScaleLimitE = -1;
  float rollLimitE = -1;
  // Smallest accepted value of that element; negative: no limit.
  int32_t cosRollIndexE = -1;
  float cosRollLimitE = -1;

 private:
  void checkIndices(int32_t outputSize) const;
  void readOut(const ets_FloatVec& values, vlf_WayPoint& wayPoint) const;
};

class vin_HmsTracer : public vlf_Tracer {
  EBS_CLASS(vin_HmsTracer, vlf_Tracer);

 public:
  EBS_ASSIGNS_THROUGH(vlf_Tracer);

  vin_HmsTracer() = default;

  // Throws "missing network", "invalid network", and when diag, offs or the row table do not fit
  // the output.
  int32_t evaluate(const eim_ByteImage& image, vlf_WayPoint& wayPoint) const override;

  void attachSharedData(ebs_Object& shared) override { netE.attach(shared); }
  void detachSharedData(ebs_Object& shared) override { netE.detach(shared); }

  // The rows of the row table.
  enum Row : int32_t { kX, kY, kLScale, kRoll, kPan, kTilt, kRowCount };

  bool warpInputE = false;
  vin_NetSlot netE;
  float oneActE = 1.0f;  // stored only
  float zeroActE = 0.0f;
  float groundActE = 0.1f;
  float wpaSclE = 1.0f;
  ebs_ObjectRef refGraphRefE;  // stored only
  ebs_ObjectRef specsRefE;     // stored only
  ets_FloatVec diagE;
  ets_FloatVec offsE;
  ebs_IntArr netRowIdxArrE;  // by Row; missing entries and -1 are unused
  float rejThrE = 0.0f;

 private:
  int32_t row(Row row, int32_t rows) const;
};

}  // namespace pictor
