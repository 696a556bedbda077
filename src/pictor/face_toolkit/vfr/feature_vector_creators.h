// The face modules' feature-vector creators: each turns a face picture and its landmark graph into
// a float vector and a confidence. The grey-value creator samples the normalised face; the array
// creator joins the vectors of its members.
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vcv/creators.h"

namespace pictor {

class vfr_FeatureVectorCreator : public vcv_FeatureVectorCreator {
  EBS_INTERFACE_CLASS(vfr_FeatureVectorCreator, vcv_FeatureVectorCreator);

 public:
  EBS_ASSIGNS_THROUGH(vcv_FeatureVectorCreator);

  vfr_FeatureVectorCreator() = default;

  // The number of Gabor kernels that the creator samples with; -1 for a creator without any.
  virtual int32_t kernelCount() const { return -1; }
};

// The distance in x and y between the first nodes with ids 0 and 1, the eyes; -1 when either is
// missing.
float vfr_eyeDistance(const egp_SpatialGraph& graph);

// What the graph-based creators share before they sample the face: the picture as grey bytes, and
// the reference graph scaled to the eye distance and centred in the width x width work picture.
// Throws, with the caller's signature, for another picture class, a reference graph without eye
// nodes (ids 0 and 1) or with coinciding ones, and a width below 1.
const eim_ByteImage& vfr_greyPicture(const eim_Image& image, const char* signature);
egp_SpatialGraph vfr_workReference(const ebs_ObjectRef& reference, float eyeDistance, int32_t width,
                                   const char* signature);

// The grey values of the normalised face, less their mean, normalised if asked and mapped if a
// vector map is set. The confidence is 1.
class vfr_DirectFeatureVectorCreator : public vfr_FeatureVectorCreator {
  EBS_CLASS(vfr_DirectFeatureVectorCreator, vfr_FeatureVectorCreator);

 public:
  EBS_ASSIGNS_THROUGH(vfr_FeatureVectorCreator);

  vfr_DirectFeatureVectorCreator() = default;

  // One component a work pixel, row by row. With separate symmetric halves the left halves of all
  // rows come first, each from column 0 inwards, then the right halves, each from the last column
  // inwards; the width must then be even.
  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;

  void resolveFileRefs() override;

  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph with eye nodes 0 and 1
  float eyeDistanceE = 100.0f;
  int32_t imageWidthE = 128;
  // A radial-basis warp onto the reference graph instead of the rigid fit.
  bool normalizeLandmarksE = false;
  bool separateSymmetricHalvesE = false;
  bool normalizeVectorE = true;
  ebs_ObjectRef vectorMapE;  // an optional ets_VectorMap
};

// The members' vectors joined in array order, each scaled by its confidence if asked, then
// normalised if asked and mapped if a vector map is set. The confidence is the members' mean
// weighted by their vectors' lengths, 0 when they give no components. A failing member fails the
// whole call.
class vfr_FeatureVectorCreatorArr : public vfr_FeatureVectorCreator {
  EBS_CLASS(vfr_FeatureVectorCreatorArr, vfr_FeatureVectorCreator);

 public:
  EBS_ASSIGNS_THROUGH(vfr_FeatureVectorCreator);

  vfr_FeatureVectorCreatorArr() = default;

  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;

  void resolveFileRefs() override;

  ebs_ObjectArr arrE;  // of vfr_FeatureVectorCreator
  bool weightByConfidenceE = false;
  bool normalizeVectorE = true;
  ebs_ObjectRef vectorMapE;  // an optional ets_VectorMap

 private:
  mutable ets_FloatVec partE;
  mutable int32_t lastLengthE = 0;
};

// Normalises the vector if asked, then maps it if a vector map is set; throws for a map that is
// no vector map.
void vfr_finishVector(ets_FloatVec& vec, bool normalize, const ebs_ObjectRef& vectorMap,
                      const char* signature);

}  // namespace pictor
