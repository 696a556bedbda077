// The hits of a whole-image face detector, and how overlapping hits are grouped and suppressed.
//
// A detection's window has its upper left corner at (x, y) of `ulsE` and the detector's patch size
// times the scale `ulsE.z`. Two windows overlap when their intersection is larger than the given
// share of the smaller one.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

class vde_DetInfo : public ebs_Object {
  EBS_VALUE_CLASS(vde_DetInfo, ebs_Object);

 public:
  vde_DetInfo() = default;
  vde_DetInfo(const ets_Float3DVec& uls, float act, float tilt, float pan, float roll, int32_t gdx,
              int32_t hit)
      : ulsE(uls), tiltE(tilt), panE(pan), rollE(roll), actE(act), gdxE(gdx), hitE(hit) {}

  ets_Float3DVec ulsE;  // x, y of the window's upper left corner, and its scale
  float tiltE = 0;
  float panE = 0;
  float rollE = 0;
  float actE = 0;    // the score; above 0 for a face
  int32_t gdxE = 0;  // the part of the detector that hit; hits add up only within one part
  int32_t hitE = 1;  // the raw hits that this detection stands for
};

class vde_DetInfoArr : public ebs_Object, public ert_TmplArr<vde_DetInfo> {
  EBS_VALUE_CLASS(vde_DetInfoArr, ebs_Object);

 public:
  vde_DetInfoArr() = default;
  using ert_TmplArr::ert_TmplArr;

  // Keeps, in order, the detections of at least that many hits; returns their number.
  int32_t pruneByHits(int32_t minHits);

  // Orders `indices` group by group, each led by its best detection and followed by the others
  // that overlap the leader, in the order met; `groupSizes` gets each group's size. The detections
  // stay as they are. Returns the number of groups.
  int32_t group(float overlap, int32_t width, int32_t height, ebs_IntArr& indices,
                ebs_IntArr& groupSizes) const;

  // Greedy suppression in place: the best detection stays and every one that overlaps it goes,
  // adding its hits when both come from one detector part with the same roll. Returns the size.
  // An overlap share of 1 or more changes nothing.
  int32_t mergeOverlaps(float overlap, int32_t width, int32_t height);

  // The same, but only detections of exactly the leader's tilt and pan go.
  int32_t mergePoseOverlaps(float overlap, int32_t width, int32_t height);

  // Groups windows of like place and size, rather than windows that overlap: two windows of one
  // detector part, roll and pose are alike when each of their four sides lies within `similarity`
  // times their mean smaller side of the other's, and a group holds every window linked to it
  // through a chain of alike ones. Each group becomes one detection: the hit-weighted mean window
  // of its members, with the best member's activity and pose and the sum of their hits, in the
  // order of its first member. A window inside a much larger one is thus not counted as one of its
  // hits. A similarity of 0 or less changes nothing. Returns the size.
  int32_t mergeLikeWindows(float similarity, int32_t width, int32_t height);

  // The indices of the detections by activity: order 0 ascending, 1 descending, otherwise as they
  // stand.
  ebs_IntArr sortIndexArr(int32_t order) const;

 private:
  template <class Removes>
  int32_t suppress(float overlap, int32_t width, int32_t height, Removes removes);

  void writeElements(esm_OutStream& out) const;
  void readElements(esm_InStream& in);
};

// Whether the windows of a and b (width x height times each one's scale) intersect by more than
// `share` of the smaller window's area.
bool vde_windowsOverlap(const ets_Float3DVec& a, const ets_Float3DVec& b, float share,
                        int32_t width, int32_t height);

// mergeOverlaps for detectors that keep windows and activities in parallel arrays, without hit
// counts; `extra`, when given, moves along with them.
void vde_mergeOverlaps(float overlap, int32_t width, int32_t height,
                       ert_TmplArr<ets_Float3DVec>& uls, ert_TmplArr<float>& activities,
                       ert_TmplArr<float>* extra = nullptr);

}  // namespace pictor
