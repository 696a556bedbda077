// The camera that took an image: a projection matrix made from the image size and the horizontal
// visual angle, and the base width and vergence angle of a stereo rig.
#pragma once

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ets/geometry/matrices.h"

namespace pictor {

class eim_Camera : public ebs_Object {
  EBS_CLASS(eim_Camera, ebs_Object);

 public:
  // A 320 x 240 image seen under 28.8 degrees, on a rig 0.08 wide without vergence.
  eim_Camera();

  // Rows (f, 0, -w/2), (0, -f, -h/2), (0, 0, -1) with f = w / (2 tan(angle / 2)). An angle of 0
  // throws ert_RangeError and changes nothing.
  void computeProjectionMatrix(double width, double height, double visualAngle);

  // Approximately equal matrices, base widths and vergence angles.
  bool operator==(const eim_Camera& other) const;
  using ebs_Object::operator==;

  ets_Double3DMat projectionMatrix;
  double baseWidth = 0.08;
  double vergenceAngle = 0;

 private:
  void writeCamera(esm_OutStream& out) const;
  void readCamera(esm_InStream& in);
};

}  // namespace pictor
