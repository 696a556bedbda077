// The base of every face tracker and what it reports: one graph, track id and confidence per face
// that it follows.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ert/arr.h"

namespace pictor {

class eim_Image;

class vde_TrackInfo : public ebs_Object {
  EBS_VALUE_CLASS(vde_TrackInfo, ebs_Object);

 public:
  vde_TrackInfo() = default;

  egp_SpatialGraph graphE;  // in image coordinates; its principal matrix carries the pose
  int32_t idE = 0;          // the same for one face over the frames
  float confE = 0;          // above 0 for a confirmed face
};

class vde_TrackInfoArr : public ebs_Object, public ert_TmplArr<vde_TrackInfo> {
  EBS_VALUE_CLASS(vde_TrackInfoArr, ebs_Object);

 public:
  vde_TrackInfoArr() = default;

  void clear() override { release(); }

 private:
  void writeElements(esm_OutStream& out) const;
  void readElements(esm_InStream& in);
};

// Setters answer whether the tracker took the setting; the base takes none.
class vde_Tracker : public ebs_Object {
  EBS_CLASS(vde_Tracker, ebs_Object);

 public:
  vde_Tracker() = default;

  // Forgets all tracking state.
  virtual void reset() = 0;

  // Replaces the tracks with one per followed face and returns their number. The time stamp is
  // the frame's acquisition time in seconds, or negative when the frame has none.
  virtual int32_t process(const eim_Image& image, double timeStamp,
                          vde_TrackInfoArr& tracks) const = 0;

  virtual bool setRegion(const ets_IntRect& region) { return false; }
  // Face sizes as reference distances in image pixels.
  virtual bool setRange(float min, float max) { return false; }
  // Lower bounds and widths of the ranges, in degrees.
  virtual bool setRollRange(float min, float width) { return false; }
  virtual bool setPanRange(float min, float width) { return false; }
  virtual bool setTiltRange(float min, float width) { return false; }
  virtual bool setSensitivity(float sensitivity) { return false; }
  virtual bool setSmoothness(float smoothness) { return false; }
  virtual bool setQuality(float quality) { return false; }

  virtual void attachSharedData(ebs_Object* data) {}
  virtual void detachSharedData(ebs_Object* data) {}
};

}  // namespace pictor
