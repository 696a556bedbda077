// Tracers refine a landmark, or a whole reference graph anchored at one point, inside a small
// normalised image sample. The estimate travels from stage to stage as a way point: position,
// scale and angles, the accumulated activity and confidence, the number of stages passed and the
// last stage's verdict, with a pool of scratch objects that tracers borrow while they evaluate.
//
// What every tracer's evaluate keeps, and drivers rely on:
// - scratch objects come from the way point's pool and are all given back before it returns
//   normally, so the pool is empty between calls; a way point serves one evaluation at a time;
// - status is 0 (accepted) or -1 (rejected) after every evaluation that computes an activity,
//   and stage grows by 1 exactly when the evaluation leaves status 0;
// - activity and confidence are added to, never reset; pos is moved by tracers that estimate a
//   position; tilt and pan are replaced;
// - the result is the way point's status afterwards.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_stack.h"
#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

class eim_ByteImage;
class egp_SpatialGraph;
class vlf_PatchSize;
class vlf_Specs;

class vlf_WayPoint : public ebs_Object {
  EBS_CLASS(vlf_WayPoint, ebs_Object);

 public:
  vlf_WayPoint() = default;

  // Starts a new run at pos: activity, stage, status and confidence become 0; scale and angles
  // stay. Throws, changing nothing, while scratch objects are taken from the pool.
  void reset(const ets_Float2DVec& pos);

  ets_Float2DVec posE;    // in sample pixels
  float activityE = 0;    // summed over the stages that ran
  int32_t stageE = 0;     // stages that accepted
  int32_t statusE = 0;    // of the last stage: 0 accepted, -1 rejected
  float confidenceE = 0;  // summed over the stages that ran
  float lScaleE = 0;      // decimal log of the scale relative to the tracer's sample
  float rollE = 0;        // degrees
  float tiltE = 0;        // degrees
  float panE = 0;         // degrees
  ebs_ObjectStack poolE;  // neither stored nor copied
};

// The interface of all tracers. The getters and setters that a tracer does not provide throw
// "Function is not available"; evaluate is the one operation every tracer has.
class vlf_Tracer : public ebs_Object {
  EBS_INTERFACE_CLASS(vlf_Tracer, ebs_Object);

 public:
  vlf_Tracer() = default;

  // The landmark layout in sample coordinates.
  virtual void getRefGraph(egp_SpatialGraph& graph) const;
  virtual void getSpecs(vlf_Specs& specs) const;
  // The width and height of the sample that evaluate expects.
  virtual vlf_PatchSize sampleSize() const;
  virtual void specs(const vlf_Specs& specs);
  virtual void refGraph(const egp_SpatialGraph& graph);

  // Runs the tracer on the sample for the way point, updates it and returns its new status.
  virtual int32_t evaluate(const eim_ByteImage& image, vlf_WayPoint& wayPoint) const = 0;

  // Precomputes per-tile results over a grid of the source for tracers that evaluate many way
  // points on one image; the grid has tiles of step size from (x0, y0), steps + 1 per axis.
  virtual void initTiling(const eim_ByteImage& source, int32_t x0, int32_t y0, int32_t xStep,
                          int32_t yStep, int32_t xSteps, int32_t ySteps) {}

  // Resolves, or drops, the objects that the tracer names from a shared string-keyed set.
  virtual void attachSharedData(ebs_Object& shared) {}
  virtual void detachSharedData(ebs_Object& shared) {}
};

}  // namespace pictor
