// The description that travels with an acquired image: identifiers and sequence numbers, the
// region of interest as box and polygon, the camera, a tag, the principal axes, the time of
// acquisition, a confidence and the preprocessing applied.
#pragma once

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/values/time_stamp.h"
#include "pictor/face_toolkit/eim/camera.h"
#include "pictor/face_toolkit/ets/geometry/polygons.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"

namespace pictor {

class eim_ImageInfo : public ebs_Object {
  EBS_CLASS(eim_ImageInfo, ebs_Object);

 public:
  // The time of construction as acquisition time, the identity as principal matrix.
  eim_ImageInfo();

  // Equal times, numbers, regions, cameras, matrices, tags and flags; confidences within 1e-4.
  bool equals(const ebs_Object& other) const override;
  // Empties the tag and the polygon.
  void clear() override;

  int32_t id = 0;
  int32_t sequenceNumber = -1;  // -1: in no sequence
  int32_t sequenceCounter = 0;
  int32_t imageNumber = 0;
  ets_FloatRect boundingBox;
  ets_FloatPolygon boundingPolygon;
  eim_Camera cameraParam;
  ebs_String imageTag;
  ets_Float3DMat principalMatrix;
  ebs_Time acquisitionTime;
  double confidence = 0;
  bool backgroundSuppression = false;
  bool histogramEqualization = false;

 private:
  void writeInfo(esm_OutStream& out) const;
  void readInfo(esm_InStream& in);
};

}  // namespace pictor
