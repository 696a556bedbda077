// Creators that bring the face into a frame given by a reference graph before sampling it at the
// cues of a cue model:
// - vfv_AdvancedFvc takes Gabor jets in a face picture warped to remove scale, position and
//   in-plane turn, with the kernels following the face's turn in depth; every cue is paired with
//   its mirror, the pair weighted by how much each side faces the viewer;
// - vfv_PatchFvc is the same with picture patches instead of jets;
// - vfv_CompactFvc takes jets in a cropped, box-averaged face, weighted by a depth-angle limit.
// Each returns the confidence 1. A creator serves one call at a time (its vfv_Gabor).
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ege/rbf_maps.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/vfv/cue_model_fvc.h"
#include "pictor/face_toolkit/vfv/gabor.h"

namespace pictor {

// The vector holds, for every cue j, the jet of cue j and that of its mirror, each of unit length
// and scaled by its share of the pair's facing weights exp(-z * weight exp), z being the surface
// normal's depth after the pose.
class vfv_AdvancedFvc : public vfv_CueModelFvc {
  EBS_CLASS(vfv_AdvancedFvc, vfv_CueModelFvc);

 public:
  EBS_ASSIGNS_THROUGH(vfv_CueModelFvc);

  vfv_AdvancedFvc() = default;

  // Throws for a picture that is no eim_ByteImage, a missing or invalid cue model or reference
  // graph, and the errors of the jets, fits and maps; vec is then unchanged.
  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;

  // The jet of the cue in the normalised picture (see vfv_sampleJet), depth limited by max gabor
  // depth angle.
  void getJet(const vfv_CueInfo& cue, const eim_ByteImage& image, const ets_Float3DAlt& alt,
              const ets_VectorMap2D& warp, const vfv_Gabor& gabor, ets_FloatVec& jet) const;

  const ebs_Object* cueModel() const override { return cueModelE.get(); }
  void setCueModel(const ebs_Object& model) override { cueModelE = model; }
  void resolveFileRefs() override;

  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph in 3D; its nodes 0 and 1 are the eyes
  float eyeDistanceE = 50;
  float borderE = 0;  // pixels around the cues' box in the normalised picture
  ebs_ObjectRef cueModelE;
  bool histEqualizationE = true;
  float maxGaborDepthAngleE = 200;  // degrees; 180 or more is no limit
  float weightExpE = 1;
  ebs_ObjectRef vectorMapE;  // an optional ets_VectorMap for the whole vector

 private:
  vfv_Gabor gaborE;
};

// The same pipeline with patches: each cue's patch, of side lrintf(2 radius), as its normalised
// grey values, mapped by the cue's map if it has one. All cues must have one radius.
class vfv_PatchFvc : public vfv_CueModelFvc {
  EBS_CLASS(vfv_PatchFvc, vfv_CueModelFvc);

 public:
  EBS_ASSIGNS_THROUGH(vfv_CueModelFvc);

  vfv_PatchFvc() = default;

  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;

  // The patch vector of the cue; throws for a radius below 1.
  void getData(const vfv_CueInfo& cue, const eim_ByteImage& image, const ets_Float3DAlt& alt,
               const ets_VectorMap2D& warp, ets_FloatVec& vec) const;

  // 2 x the cue model's cueSize of the index.
  int32_t cueVecSize(int32_t index) const;

  const ebs_Object* cueModel() const override { return cueModelE.get(); }
  void setCueModel(const ebs_Object& model) override { cueModelE = model; }
  void resolveFileRefs() override;

  ebs_ObjectRef refGraphE;
  float eyeDistanceE = 50;
  float borderE = 0;
  ebs_ObjectRef cueModelE;
  bool histEqualizationE = true;
  float maxDepthAngleE = 200;
  float weightExpE = 1;
  ebs_ObjectRef vectorMapE;
};

// Jets in the face cropped to the cues' kernels and reduced by integer box averaging to about the
// reference's scale, so that their cost does not grow with the face. Each jet has unit length and
// is scaled by (1 - weight influence) + w weight influence, w being how far the cue's surface
// faces the viewer beyond the max depth angle (0 at that angle and beyond).
class vfv_CompactFvc : public vfv_CueModelFvc {
  EBS_CLASS(vfv_CompactFvc, vfv_CueModelFvc);

 public:
  EBS_ASSIGNS_THROUGH(vfv_CueModelFvc);

  vfv_CompactFvc() = default;

  // A model without cues gives an empty vector.
  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;

  // The cue model's cueSize of the index, twice that when symmetric.
  int32_t cueVecSize(int32_t index) const;

  const ebs_Object* cueModel() const override { return cueModelE.get(); }
  void setCueModel(const ebs_Object& model) override { cueModelE = model; }
  void resolveFileRefs() override;

  ebs_ObjectRef refGraphE;
  float eyeDistanceE = 0;
  float scaleMarginE = 0;  // subtracted from the face scale before the averaging step is chosen
  ebs_ObjectRef cueModelE;
  bool symmetricE = false;
  bool histEqualizationE = false;
  float maxDepthAngleE = 0;  // degrees at which a cue's weight reaches 0
  float weightInfluenceE = 1;
  ebs_ObjectRef vectorMapE;

 private:
  vfv_Gabor gaborE;
};

// The face in the integer rectangle, each pixel the mean of a step x step block from its corner;
// the rectangle is first cut to the picture. Step 1 copies the section as it is.
eim_ByteImage vfv_boxAverage(const eim_ByteImage& image, const ets_IntRect& rect, int32_t step);

// The factor of a compact jet, (1 - influence) + facing x influence: each term is rounded to
// single precision and their sum is taken in double.
float vfv_depthWeightScale(float facing, float influence);

}  // namespace pictor
