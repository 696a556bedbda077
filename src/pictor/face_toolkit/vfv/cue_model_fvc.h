// The base of this library's feature-vector creators, which sample a face at the cues of a cue
// model, and what they share: the model check, the reference frame and the patch sampler.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/matrices.h"
#include "pictor/face_toolkit/vfr/feature_vector_creators.h"
#include "pictor/face_toolkit/vfv/cue_models.h"

namespace pictor {

class vfv_CueModelFvc : public vfr_FeatureVectorCreator {
  EBS_INTERFACE_CLASS(vfv_CueModelFvc, vfr_FeatureVectorCreator);

 public:
  EBS_ASSIGNS_THROUGH(vfr_FeatureVectorCreator);

  vfv_CueModelFvc() = default;

  // The cue model, or null when there is none.
  virtual const ebs_Object* cueModel() const = 0;
  // Stores a copy of the object as the cue model.
  virtual void setCueModel(const ebs_Object& model) = 0;
};

// The distance of the 3D positions of the first nodes with ids 0 and 1; -1 when either is missing.
float vfv_eyeDistance(const egp_SpatialGraph& graph);

// A graph of one node per cue of the model, in cue order, at the cue's position, with id -1.
egp_SpatialGraph vfv_cueGraph(const vfv_CueModel& model);

// The cue model that the reference holds. Throws, with the signature, "cue model missing" for an
// empty one and "invalid cue model" for another class.
const vfv_CueModel& vfv_cueModelOf(const ebs_ObjectRef& model, const char* signature);

// The frame of the cue positions: the reference graph centred on the origin and scaled so that
// its eyes (ids 0 and 1) lie eyeDistance apart. Throws for an empty reference, one that is no
// egp_SpatialGraph, and coinciding eyes.
egp_SpatialGraph vfv_referenceFrame(const ebs_ObjectRef& reference, float eyeDistance,
                                    const char* signature);

// The 2 x 2 upper left of a matrix.
ets_Float2DMat vfv_inPlane(const ets_Float3DMat& mat);

// The size x size patch of `image` around c, through the in-plane map `toPatch` (image offsets
// from c into patch offsets from its centre), mirrored left to right when asked.
eim_ByteImage vfv_samplePatch(const eim_ByteImage& image, const ets_Float2DVec& c,
                              const ets_Float2DMat& toPatch, int32_t size, bool mirror,
                              ebs_ByteArr& buffer);

// The patch's pixels as floats, row by row, less their mean, at unit length unless all are 0.
void vfv_patchVector(const eim_ByteImage& patch, ets_FloatVec& vec);

// The vector map's result for the vector; throws, with the signature, for an object that is no
// ets_VectorMap.
void vfv_applyVectorMap(const ebs_ObjectRef& map, ets_FloatVec& vec, const char* signature);

}  // namespace pictor
