// The face finder over a bit-image detector: it runs the detector on the carrier's grey picture
// (turned once per roll step, when a roll scan is set, since the detector scans upright faces
// only) and hands out the faces one per `out`, best first, each with its confidence
// (act + 1) / 2, its box and the detector's reference graph placed on it. The first face that is
// not positive comes out not approved and ends the faces.
//
// Commands (float32 blocks): "set range" (min, max face size as reference distances; a max below
// min is raised to it), "set roll" and "set roll step range" (roll_scan.h). The roll step starts
// at 0, so "set roll" needs a step first.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ets/geometry/vector_arrays.h"

namespace pictor {

class egp_SpatialGraph;
class vbf_Detector;

class vfr_VbfFaceFinder : public epi_Module {
  EBS_CLASS(vfr_VbfFaceFinder, epi_Module);

 public:
  vfr_VbfFaceFinder() = default;

  void resolveFileRefs() override;
  void releaseBuffers() override;

  void inProcess() const override;
  void outProcess() const override;

  using epi_Module::execute;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override;

  ebs_ObjectRef detectorE;  // a vbf_Detector
  // The roll scan, in degrees; no steps for none.
  float slantStartAngleDegE = 0;
  float slantStepAngleDegE = 0;
  int32_t slantStepsE = 0;

 private:
  vbf_Detector& detector(const char* signature) const;
  void findTurnedFaces(const vbf_Detector& detector, const eim_ByteImage& picture) const;
  egp_SpatialGraph placedGraph(const vbf_Detector& detector, int32_t face) const;

  mutable eim_ByteImage workImageE;
  mutable ets_Float3DVecArr ulsE;  // each face's window: upper left corner and scale
  mutable ebs_FloatArr activitiesE;
  mutable ebs_FloatArr rollsE;  // radians
  mutable ebs_IntArr orderE;    // indices into the faces, in output order
  mutable int32_t nextE = 0;
  mutable ebs_ObjectSet savedItemsE;
  mutable ets_Float3DVecArr turnedUlsE;  // of one roll step
  mutable ebs_FloatArr turnedActivitiesE;
};

}  // namespace pictor
