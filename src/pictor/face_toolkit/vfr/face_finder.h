// The first module of a face chain: it runs a whole-image detector on the carrier's picture and
// then hands out the faces one per `out`, best first, each with its confidence (act + 1) / 2, its
// box, the detector's reference graph placed on it and its pose. The first face that is not
// positive comes out not approved and ends the faces.
//
// Commands (float32 blocks unless said): "set range" (min, max face size as reference distances;
// a max below min is raised to it), "set roll" and "set roll step range" (roll_scan.h),
// "set region" (four int32), "set sensitivity" and, for a vcf_PrecisionDetector, "set max
// objects". Those that reach the detector throw without one.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/vde/detections.h"

namespace pictor {

class egp_SpatialGraph;
class vde_Detector;

class vfr_VdeFaceFinder : public epi_Module {
  EBS_CLASS(vfr_VdeFaceFinder, epi_Module);

 public:
  vfr_VdeFaceFinder() = default;

  void resolveFileRefs() override;
  void releaseBuffers() override;

  void inProcess() const override;
  void outProcess() const override;

  using epi_Module::execute;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override;

  ebs_ObjectRef detectorE;  // a vde_Detector
  // The roll scan, in degrees; no steps for none. The detector scans the range itself when it
  // can, otherwise the finder turns the picture once per step.
  float slantStartAngleDegE = 0;
  float slantStepAngleDegE = 22.5f;
  int32_t slantStepsE = 0;
  bool allowColorE = false;      // give the detector luma and chroma where the carrier has both
  bool placeGraphListE = false;  // also give every face the graphs of all positive faces
  ets_IntRect scanRegionE;       // all zero for the whole picture

 private:
  vde_Detector& detector(const char* signature) const;
  void findTurnedFaces(const vde_Detector& detector) const;
  // The detector's graph of the face, or its reference graph moved onto the face, with the face's
  // pose as principal matrix when `withPose`.
  egp_SpatialGraph placedGraph(const vde_Detector& detector, const vde_DetInfo& face,
                               bool withPose) const;

  mutable eim_ByteImage workImageE;
  mutable vde_DetInfoArr detectionsE;
  mutable ebs_IntArr orderE;  // indices into the detections, in output order
  mutable int32_t nextE = 0;
  mutable ebs_ObjectSet savedItemsE;  // the input's items without those of one face
  mutable std::vector<vde_DetInfoArr> rollDetectionsE;  // one per roll step, when turning
};

}  // namespace pictor
