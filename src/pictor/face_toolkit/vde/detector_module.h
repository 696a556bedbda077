// The module that runs a whole-image detector in a chain: one carrier per detection, best first,
// with the face graph, its box, the pose and the confidence (act + 1) / 2. The first detection
// that is not positive comes out not approved and ends the results.
//
// Commands take float32 blocks (two for a range: minimum and maximum, one for a single value)
// and "set region" four int32 (xMin, yMin, xMax, yMax). A maximum below its minimum is raised to
// it. Commands whose allow flag is clear go to the base, which throws.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/vde/detections.h"

namespace pictor {

class vde_Detector;

class vde_DetectorModule : public epi_Module {
  EBS_CLASS(vde_DetectorModule, epi_Module);

 public:
  vde_DetectorModule() = default;

  void resolveFileRefs() override;
  void releaseBuffers() override;

  void inProcess() const override;
  void outProcess() const override;

  using epi_Module::execute;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override;

  ebs_ObjectRef detectorE;    // a vde_Detector
  ebs_ObjectRef sharedDataE;  // handed to the detector after reading and copying
  ets_IntRect scanRegionE;    // all zero for the whole image
  bool passColorImageE = false;
  bool allowRollChangeE = false;
  bool allowPanChangeE = false;
  bool allowTiltChangeE = false;
  bool allowSensitivityChangeE = false;
  bool allowMaxObjectsChangeE = false;

 private:
  // The attached detector; a missing one or one of another class is thrown under `signature`.
  vde_Detector& detector(const char* signature) const;
  void attachSharedData();

  mutable vde_DetInfoArr detectionsE;
  mutable ebs_IntArr orderE;  // indices into the detections, in output order
  mutable int32_t cursorE = 0;
  mutable ebs_ObjectSet savedItemsE;  // the input's items without those of one object
};

}  // namespace pictor
