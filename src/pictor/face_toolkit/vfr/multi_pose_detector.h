// The face finder for faces in several head poses: it runs every channel of a multi-pose pyramid
// detector over the picture, multiplies the activity of frontal detections (tilt and pan 0) by a
// factor, keeps the best of overlapping detections (where asked, a frontal one takes the place of
// a turned one), and then hands the faces out one per `out` as vfr_VdeFaceFinder does.
//
// A detection's window is the detector's patch times the detection's scale, from its upper left
// corner: the box handed out, the overlap test and the centre that a rolled face's graph turns
// about all use it.
//
// Commands (float32 blocks unless said): "set range" (the smallest and largest face size as
// reference distances, taken as they are), "set roll" and "set roll step range" (roll_scan.h),
// "set region" (four int32).
#pragma once

#include <cstdint>
#include <utility>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/vde/detections.h"

namespace pictor {

class vpf_PyramidSatDetector;

class vfr_MultiPoseFaceDetector : public epi_Module {
  EBS_CLASS(vfr_MultiPoseFaceDetector, epi_Module);

 public:
  vfr_MultiPoseFaceDetector() = default;

  void resolveFileRefs() override;
  void releaseBuffers() override;
  void reset() override { initializedE = false; }

  void inProcess() const override;
  void outProcess() const override;

  using epi_Module::execute;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override;

  // The window of a detection, in picture pixels. Fails as `in` does without a pyramid detector.
  ets_FloatRect window(const vde_DetInfo& detection) const;

  // Greedy removal of overlapping detections, taken in the given order: a detection stays unless
  // its window overlaps a kept one's by more than `overlapThresholdE` of the smaller window. With
  // `frontalTakeOverE`, a positive detection of pan 0 replaces the first kept one it overlaps when
  // that one's pan is not 0. The detections become the kept ones, in kept order.
  void removeOverlaps(vde_DetInfoArr& detections, const ebs_IntArr& order) const;

  ebs_ObjectRef detectorE;            // a vpf_PyramidSatDetector
  ebs_FloatArr refDistanceScaleE;     // per channel, on the smallest face size; else unused
  float overlapThresholdE = 0.25f;    // overlaps above this share are one face
  float frontalAdjustFactorE = 2.0f;  // on the activity of frontal detections
  float slantStartAngleDegE = 0;      // the roll scan, in degrees
  float slantStepAngleDegE = 22.5f;
  int32_t slantStepsE = 0;
  ets_IntRect scanRegionE;  // all zero for the whole picture
  bool frontalTakeOverE = false;
  float minRefDistanceE = 0;   // the smallest face, as reference distance in pixels
  float maxRefDistanceE = -1;  // not positive: no limit

 private:
  vpf_PyramidSatDetector& detector(const char* signature) const;
  // The window's width and height at scale 1: the detector's patch.
  std::pair<int32_t, int32_t> patch(const char* signature) const;
  // Counts the channels and gathers their classifiers' graphs, once until reset.
  void init() const;

  mutable bool initializedE = false;
  mutable int32_t channelsE = 0;
  mutable ebs_ObjectList graphsE;  // of egp_SpatialGraph, indexed by a detection's graph index
  mutable vde_DetInfoArr detectionsE;
  mutable ebs_IntArr orderE;
  mutable int32_t nextE = 0;
  mutable ebs_ObjectSet savedItemsE;
};

}  // namespace pictor
