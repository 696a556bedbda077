// The colour face detector. Given a luma/chroma picture and a region, it slides a window over the
// picture at a rising series of scales, tile by tile: each tile becomes a three-channel image of
// window pixels with integral images, fast pre channels screen a coarse grid of windows, and the
// main cascades run around the accepted grid points. Windows that pass are grouped where they
// overlap and each group becomes one detection with its position, scale, pose and a confidence
// in (-1, 1).
//
// Face sizes are reference distances in input pixels: the scale is the distance over "ref
// distance", and at scale s one window pixel covers s input pixels. Every call returns at least one
// entry: without a face, the best window seen in that call (or a default one when none was
// evaluated) with confidence -1.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/vcf/channel_arr.h"
#include "pictor/face_toolkit/vcf/scan_image.h"
#include "pictor/face_toolkit/vde/detector.h"

namespace pictor {

class vcf_PrecisionDetector : public vde_Detector {
  EBS_CLASS(vcf_PrecisionDetector, vde_Detector);

 public:
  EBS_ASSIGNS_THROUGH(vde_Detector);

  vcf_PrecisionDetector() = default;

  int32_t patchWidth() const override { return patchSizeE.widthE; }
  int32_t patchHeight() const override { return patchSizeE.heightE; }
  // Throws when the detector has none.
  const egp_SpatialGraph& refGraph() const override;

  // Throws unless the image is a luma/chroma image. An all-zero region, or one that leaves no
  // area inside the picture, means the whole picture. Throws when the scan would not advance: a
  // scale step of at most 1 over more than one scale, or a window step of 0 over more than one
  // position.
  using vde_Detector::process;
  int32_t process(const eim_Image& image, const ets_IntRect& region,
                  vde_DetInfoArr& detections) const override;

  // Changes of less than 0.1 are ignored.
  void setRange(float minDistance, float maxDistance) override;
  bool setRollRange(float minRoll, float rollRange) override;
  bool setSensitivity(float sensitivity) override;
  bool setMaxObjects(float maxObjects) override;
  // Windows that overlap an excluded region are not examined (with pre channels only).
  bool addExcludedRegion(const ets_IntRect& region) override;
  bool clearExcludedRegions() override;

  // The reference graph turned by the detection's pose about the window centre, scaled and moved
  // onto the window.
  bool createGraph(const vde_DetInfo& info, egp_SpatialGraph& graph) const override;
  using vde_Detector::createGraph;

  // Prepares the scales, the channels and their stage counts, once until a setting changes, and
  // refuses on every call a window, split size or border that the scan cannot take.
  void init() const;
  // Frees the working memory of process.
  void releaseBuffers() override;

  // One group's detection, from `count` candidates listed at `offset` of `indices`.
  vde_DetInfo weightedAverage(const vde_DetInfoArr& candidates, const ebs_IntArr& indices,
                              int32_t offset, int32_t count) const;

  vcf_PatchSize patchSizeE;  // the window, in window pixels
  float minDistanceE = 15;
  float maxDistanceE = 1e20f;
  float minRollE = -45;
  float maxRollE = 45;
  int32_t internalSensitivityE = 0;
  int32_t externalSensitivityE = 0;
  float minVarianceE = 0;  // the pre channels skip windows whose luma variance is not above it
  float scaleStepE = 0;
  int32_t borderWidthE = 0;  // window pixels by which the search may leave the region
  int32_t borderHeightE = 0;
  int32_t splitSizeE = 65000;  // largest tile side, in window pixels
  int32_t downscaleExpE = 0;   // the picture is halved above scale 2^(this + halvings)
  float borderSofteningE = 0;
  float overlapThrE = 0;
  float outlierRollDevE = 0;  // degrees
  float outlierLogScaleDevE = 0;
  float outlierCenterDevE = 0;  // window widths
  ebs_ObjectRef refGraphE;      // an egp_SpatialGraph in window coordinates, or nothing
  float refDistanceE = 0;
  vcf_ChannelArr preChannelsE;
  vcf_ChannelArr mainChannelsE;
  ebs_ObjectRef panMapE;  // a vcf_AngleMap or nothing
  ebs_ObjectRef tiltMapE;
  float maxObjectsE = -1;  // no limit
  float detectionsPerObjectE = 210;

 private:
  class Scan;
  friend class Scan;

  // Prepared by init.
  mutable bool initializedE = false;
  mutable float minScaleE = -1;
  mutable float maxScaleE = -1;
  mutable int32_t minHitsE = -1;
  mutable float rollStartE = 0;
  mutable float rollRangeE = 0;

  // Working memory of process.
  mutable vcf_Image3C tileE;
  mutable vcf_Integrals integralsE;
  mutable eim_SegmLCByteImage halvedE[2];
  mutable vde_DetInfoArr candidatesE;

  std::vector<ets_IntRect> excludedE;  // in input coordinates
};

}  // namespace pictor
