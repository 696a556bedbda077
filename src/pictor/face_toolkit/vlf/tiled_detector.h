// A face detector built on tracers. The image is scanned at a fixed number of scales per octave
// and in up to four quarter-turn orientations ("quadrants"). At each scale the image is cut into a
// grid of tiles and the scan tracer evaluates one way point per tile corner; accepted way points
// are clustered per scale in a local hit logger, each cluster is refined by the local tracer, and
// the refined hits of all scales and orientations are clustered in a global logger. Every global
// cluster heavy enough becomes one detection, with its pose from averaged rotation rows. When
// nothing is found, the single best way point is reported with act -1.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vlf/hit_logger.h"
#include "pictor/face_toolkit/vlf/patch.h"

namespace pictor {

class vlf_Tracer;

class vlf_TiledDetector : public vde_Detector {
  EBS_CLASS(vlf_TiledDetector, vde_Detector);

 public:
  EBS_ASSIGNS_THROUGH(vde_Detector);

  vlf_TiledDetector() = default;

  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }

  // The detections in the region (all of the image when its area is not positive), in image
  // coordinates. Any image that converts to a byte image is taken. Throws for a tile size or
  // scales per octave below 1, a scan tracer without positive reference distance, and missing
  // or foreign tracers.
  using vde_Detector::process;
  int32_t process(const eim_Image& image, const ets_IntRect& region,
                  vde_DetInfoArr& detections) const override;

  // Stores the face size range (reference distances in image pixels) when it changed by more
  // than 0.1.
  bool adjustRange(float minDistance, float maxDistance) override;
  void setRange(float minDistance, float maxDistance) override {
    adjustRange(minDistance, maxDistance);
  }
  // Scans the quadrants that cover the roll range (degrees).
  bool setRollRange(float rollStart, float rollRange) override;
  bool setSensitivity(float sensitivity) override;
  bool addExcludedRegion(const ets_IntRect& region) override;
  bool clearExcludedRegions() override;

  // The scan tracer's reference graph, scaled, posed and placed on the detection's window.
  using vde_Detector::createGraph;
  bool createGraph(const vde_DetInfo& info, egp_SpatialGraph& graph) const override;

  // Handed to both tracers.
  void attachSharedData(ebs_Object* data) override;
  void detachSharedData(ebs_Object* data) override;

  // Empties the quadrants and drops both tracers and the sensitivity operator.
  void clear() override;

  // The global logger's distance: squared position difference relative to the two scales, plus
  // the weighted log2-scale difference squared. Throws unless both vectors have more than two
  // elements.
  static float globalDev(const vlf_Hit& first, const vlf_Hit& second);

  // The quadrants (0 upright, 1 rolled by -90, 2 by 180, 3 by +90 degrees) that a roll range
  // covers: those that get at least 17 of its steps of 360/256 degrees, or else the one that
  // gets most.
  static ebs_BoolArr quadrantsOf(float rollStart, float rollRange);

  float minDistanceE = 10;  // smallest face, reference distance in image pixels
  float maxDistanceE = -1;  // largest face; negative: no limit
  ebs_BoolArr quadrantsE;   // fewer than 4 entries: upright only
  int32_t scalesPerOctaveE = 2;
  vlf_PatchSize tileSizeE;
  vlf_PatchSize minImageSizeE{-1, -1};  // negative: 0.7 x the tile size
  // vlf_Tracer. A detection builds the tracer's tiling for each level, so it changes it. A copy of
  // the detector shares this, the local tracer, the operator and the shared data with the
  // original, so copies must not detect at the same time.
  mutable ebs_ObjectRef scanTracerE;
  ebs_ObjectRef localTracerE;  // vlf_Tracer
  float sensitivityE = 0;
  vlf_HitLogger localLoggerE;
  vlf_HitLogger globalLoggerE;
  float log2ScaleToDistanceE = 10;
  float stageBaseE = 2;
  // Way points that passed this many stages count even when rejected; -1: accepted ones only.
  int32_t minStageE = -1;
  ebs_ObjectRef sensSclOpE;  // ets_ScalarOperator from sensitivity to acceptance threshold
  int32_t patchWidthE = 28;
  int32_t patchHeightE = 28;
  ebs_ObjectRef sharedDataE;
  // 1: positions only in the local logger; 2: the way points' whole state.
  int32_t tiledMethodE = 1;

 private:
  struct Scan;

  std::vector<ets_IntRect> exclusionsE;  // in image coordinates
};

}  // namespace pictor
