// The base of every whole-image face detector. A detector fills an array of detections for an image
// and places its reference graph on a detection; the detector module runs it in a module chain.
//
// The setters answer whether the detector took the setting; the base takes none. The ranges of
// roll, pan and tilt are a lower bound and a width, in degrees; face sizes are reference distances
// in image pixels.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/vde/detections.h"

namespace pictor {

class egp_SpatialGraph;
class eim_ByteImage;
class eim_Image;

class vde_Detector : public ebs_Object {
  EBS_INTERFACE_CLASS(vde_Detector, ebs_Object);

 public:
  vde_Detector() = default;

  // The window at scale 1, in model pixels.
  virtual int32_t patchWidth() const = 0;
  virtual int32_t patchHeight() const = 0;

  // Throw unless a detector has one.
  virtual const egp_SpatialGraph& refGraph() const;
  virtual const egp_SpatialGraph& refGraph(int32_t index) const { return refGraph(); }
  virtual void createHeatMap(const eim_Image& image, eim_Image& heatMap) const;

  // Replace the detections with those in the region (all zero for the whole image) and return
  // their number. A detector overrides one of the first two, each of which calls the other; the
  // base handles byte images only.
  virtual int32_t process(const eim_Image& image, const ets_IntRect& region,
                          vde_DetInfoArr& detections) const;
  virtual int32_t process(const eim_ByteImage& image, const ets_IntRect& region,
                          vde_DetInfoArr& detections) const;
  virtual int32_t process(const eim_ByteImage& image, vde_DetInfoArr& detections) const;

  // A detector overrides one of the two; each calls the other.
  virtual void setRange(float minDistance, float maxDistance) {
    adjustRange(minDistance, maxDistance);
  }
  virtual bool adjustRange(float minDistance, float maxDistance) {
    setRange(minDistance, maxDistance);
    return true;
  }

  virtual bool setRollRange(float minRoll, float rollRange) { return false; }
  virtual bool setPanRange(float minPan, float panRange) { return false; }
  virtual bool setTiltRange(float minTilt, float tiltRange) { return false; }
  virtual bool setSensitivity(float sensitivity) { return false; }
  virtual bool setMaxObjects(float maxObjects) { return false; }

  // Regions that the search leaves out, kept while the detector lives.
  virtual bool addExcludedRegion(const ets_IntRect& region) { return false; }
  virtual bool clearExcludedRegions() { return false; }

  // The class of graph that createGraph fills.
  virtual const ebs_ClassId& graphClassId() const;

  // The reference graph placed on the detection. The base places none and answers false.
  virtual bool createGraph(const vde_DetInfo& info, egp_SpatialGraph& graph) const { return false; }

  // The same, with the detection's activity as its confidence.
  virtual bool createGraph(const vde_DetInfo& info, const eim_Image& image, egp_SpatialGraph& graph,
                           float* confidence) const;

  // Data that a module shares with its detector.
  virtual void attachSharedData(ebs_Object* data) {}
  virtual void detachSharedData(ebs_Object* data) {}
};

}  // namespace pictor
