// Face poses as Euler angles and as rotation matrices, and the estimators that find a pose from a
// landmark graph.
//
// A pose vector is (tilt, pan, roll) in degrees. Convention 0 is the rotation
// Rz(roll) Ry(-pan) Rx(-tilt), convention 1 is Rz(roll) Rx(-tilt) Ry(-pan). Every function throws
// for another convention.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/geometry/matrices.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {

class egp_SpatialGraph;
class eim_ByteImage;
class eim_Image;

enum vde_EulerConvention : int32_t { vde_CONVENTION_0 = 0, vde_CONVENTION_1 = 1 };

// Angles whose cosine is almost 0 are moved a little, so that the matrix is never singular.
ets_Float3DMat vde_poseMat(const ets_Float3DVec& poseVec, vde_EulerConvention convention);

// The angles back, for |tilt| and |pan| below 90 degrees.
ets_Float3DVec vde_poseVec(const ets_Float3DMat& poseMat, vde_EulerConvention convention);

// (tilt, pan, roll, scale): the pose matrix times the scale; throws for fewer than four values.
ets_Float3DMat vde_rigidMat(const ets_FloatVec& rigidVec, vde_EulerConvention convention);

// The angles of the matrix and the cube root of its determinant.
ets_FloatVec vde_rigidVec(const ets_Float3DMat& rigidMat, vde_EulerConvention convention);

// The pose with the pan negated.
void vde_mirrorPoseMat(ets_Float3DMat& poseMat, vde_EulerConvention convention);

// Between a window's upper left corner and its centre; (x, y, scale), halves rounded down.
ets_Float3DVec vde_ulsToCenter(const ets_Float3DVec& uls, int32_t width, int32_t height);
ets_Float3DVec vde_centerToUls(const ets_Float3DVec& center, int32_t width, int32_t height);

class vde_PoseEstimator : public ebs_Object {
  EBS_CLASS(vde_PoseEstimator, ebs_Object);

 public:
  vde_PoseEstimator() = default;

  // The pose matrix of the graph. The base throws.
  virtual void process(const egp_SpatialGraph& graph, ets_Float3DMat& poseMat) const;

  // For estimators that look at the image too. The base ignores the image.
  virtual void process(const eim_ByteImage& image, const egp_SpatialGraph& graph,
                       ets_Float3DMat& poseMat) const {
    process(graph, poseMat);
  }

  // The byte-image form for a byte image, else the graph form.
  virtual void process(const eim_Image& image, const egp_SpatialGraph& graph,
                       ets_Float3DMat& poseMat) const;
};

// Fits a 3D model graph onto the landmarks by their node ids.
class vde_LinearPoseEstimator : public vde_PoseEstimator {
  EBS_CLASS(vde_LinearPoseEstimator, vde_PoseEstimator);

 public:
  vde_LinearPoseEstimator() = default;

  using vde_PoseEstimator::process;

  // The fitted matrix with its first row scaled to length 1; throws without a model graph.
  void process(const egp_SpatialGraph& graph, ets_Float3DMat& poseMat) const override;

  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph
};

}  // namespace pictor
