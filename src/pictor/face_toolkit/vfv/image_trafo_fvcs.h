// Creators that let an image transform (a downscaling, a rendered frontal view, ...) prepare the
// face before it is sampled:
// - vfv_ImageTrafoCueModelFvc chains a transform and any other creator;
// - the four sampling creators take Gabor jets or patches at the cues of a cue model in the
//   transformed picture: the fixed ones at the cue positions as its pixel coordinates, the mapped
//   ones at positions carried from a reference graph's frame onto the face's landmarks by a
//   radial-basis warp.
// The samplers can pair each cue with its mirror, map each cue's vector (local vector map), map
// the whole vector (global vector map) and give a confidence of it (conf map, else 1). A creator
// serves one call at a time.
#pragma once

#include <functional>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vfv/cue_model_fvc.h"
#include "pictor/face_toolkit/vfv/gabor.h"

namespace pictor {

class vfv_ImageTrafoCueModelFvc : public vfv_CueModelFvc {
  EBS_CLASS(vfv_ImageTrafoCueModelFvc, vfv_CueModelFvc);

 public:
  EBS_ASSIGNS_THROUGH(vfv_CueModelFvc);

  vfv_ImageTrafoCueModelFvc() = default;

  // The wrapped creator's result on the transformed picture and graph. Throws for a missing creator
  // or one that is no vcv_FeatureVectorCreator, and a transform that is no vde_ImageTrafo.
  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;

  // The wrapped creator's cue model.
  const ebs_Object* cueModel() const override { return cueModelFvc().cueModel(); }
  void setCueModel(const ebs_Object& model) override { cueModelFvc().setCueModel(model); }

  // The wrapped creator; throws unless it is a vfv_CueModelFvc.
  const vfv_CueModelFvc& cueModelFvc() const;
  vfv_CueModelFvc& cueModelFvc();

  void resolveFileRefs() override;

  ebs_ObjectRef imageTrafoE;  // an optional vde_ImageTrafo
  ebs_ObjectRef fvcE;         // a vcv_FeatureVectorCreator
};

// The fields and the steps that the four sampling creators share; each stores only its own.
class vfv_ImageTrafoSampling {
 public:
  ebs_ObjectRef imageTrafoE;              // an optional vde_ImageTrafo
  ebs_ObjectRef refGraphE;                // mapped: the frame of the cue positions
  vde_RefDistance refDistanceE{0, 0, 1};  // mapped: the reference graph's scale
  int32_t originIdE = -1;                 // mapped: the node put at the origin; negative for none
  ebs_ObjectRef cueModelE;                // a vfv_CueModel
  bool symmetrizeModelE = false;
  ebs_ObjectRef localImgVecMapE;   // patches: an optional eim_ImageVecMap for each patch
  ebs_ObjectRef localVectorMapE;   // an optional ets_VectorMap for each cue's vector (pair)
  ebs_ObjectRef confMapE;          // an optional ets_ScalarMap giving the confidence
  ebs_ObjectRef globalVectorMapE;  // an optional ets_VectorMap for the whole vector

 protected:
  // Takes the sample of one cue (the cue moved where it is to be sampled).
  using Sampler =
      std::function<void(const vfv_CueInfo& cue, const eim_ByteImage& image, ets_FloatVec& vec)>;

  // At the cue positions as pixel coordinates of the (transformed) picture.
  float sampleFixed(const eim_Image& image, const egp_SpatialGraph& graph, ets_FloatVec& vec,
                    const Sampler& sample, const char* signature) const;
  // At the cue positions carried from the reference frame onto the (transformed) landmarks.
  float sampleMapped(const eim_Image& image, const egp_SpatialGraph& graph, ets_FloatVec& vec,
                     const Sampler& sample, const char* signature) const;

  // The patch of the cue, turned by its surface and by -ang, as a vector (see the creators).
  void patchData(const vfv_CueInfo& cue, const eim_ByteImage& image, ets_FloatVec& vec,
                 const char* signature) const;

  // The normalised jet of the cue, without transforms.
  void jetData(const vfv_CueInfo& cue, const eim_ByteImage& image, const vfv_Gabor& gabor,
               ets_FloatVec& jet, const char* signature) const;

  void resolveSamplingFileRefs();

  vfv_Gabor gaborE;

 private:
  float sampleModel(const vfv_CueModel& model, int32_t step, const eim_ByteImage& image,
                    const ets_VectorMap2D* warp, ets_FloatVec& vec, const Sampler& sample,
                    const char* signature) const;
};

class vfv_ImageTrafoFixedGaborFvc : public vfv_CueModelFvc, public vfv_ImageTrafoSampling {
  EBS_CLASS(vfv_ImageTrafoFixedGaborFvc, vfv_CueModelFvc);

 public:
  EBS_ASSIGNS_THROUGH(vfv_CueModelFvc);

  vfv_ImageTrafoFixedGaborFvc() = default;

  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;
  // The cue's jet, normalised (see vfv_sampleJet, without transforms).
  void getJet(const vfv_CueInfo& info, const eim_ByteImage& image, const vfv_Gabor& gabor,
              ets_FloatVec& jet) const;

  const ebs_Object* cueModel() const override { return cueModelE.get(); }
  void setCueModel(const ebs_Object& model) override { cueModelE = model; }
  void resolveFileRefs() override { resolveSamplingFileRefs(); }
};

class vfv_ImageTrafoFixedPatchFvc : public vfv_CueModelFvc, public vfv_ImageTrafoSampling {
  EBS_CLASS(vfv_ImageTrafoFixedPatchFvc, vfv_CueModelFvc);

 public:
  EBS_ASSIGNS_THROUGH(vfv_CueModelFvc);

  vfv_ImageTrafoFixedPatchFvc() = default;

  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;
  // The cue's patch vector; throws for a radius below 1 and for both an image map of its own and
  // the cue's.
  void getData(const vfv_CueInfo& info, const eim_ByteImage& image, ets_FloatVec& vec) const;

  const ebs_Object* cueModel() const override { return cueModelE.get(); }
  void setCueModel(const ebs_Object& model) override { cueModelE = model; }
  void resolveFileRefs() override { resolveSamplingFileRefs(); }

 private:
  bool openedBraceE = false;  // while reading: the text began with "{"
};

class vfv_ImageTrafoMappedGaborFvc : public vfv_CueModelFvc, public vfv_ImageTrafoSampling {
  EBS_CLASS(vfv_ImageTrafoMappedGaborFvc, vfv_CueModelFvc);

 public:
  EBS_ASSIGNS_THROUGH(vfv_CueModelFvc);

  vfv_ImageTrafoMappedGaborFvc() = default;

  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;
  // The cue's jet, normalised (see vfv_sampleJet, without transforms).
  void getJet(const vfv_CueInfo& info, const eim_ByteImage& image, const vfv_Gabor& gabor,
              ets_FloatVec& jet) const;

  const ebs_Object* cueModel() const override { return cueModelE.get(); }
  void setCueModel(const ebs_Object& model) override { cueModelE = model; }
  void resolveFileRefs() override { resolveSamplingFileRefs(); }
};

class vfv_ImageTrafoMappedPatchFvc : public vfv_CueModelFvc, public vfv_ImageTrafoSampling {
  EBS_CLASS(vfv_ImageTrafoMappedPatchFvc, vfv_CueModelFvc);

 public:
  EBS_ASSIGNS_THROUGH(vfv_CueModelFvc);

  vfv_ImageTrafoMappedPatchFvc() = default;

  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;
  // The cue's patch vector; throws for a radius below 1 and for both an image map of its own and
  // the cue's.
  void getData(const vfv_CueInfo& info, const eim_ByteImage& image, ets_FloatVec& vec) const;

  const ebs_Object* cueModel() const override { return cueModelE.get(); }
  void setCueModel(const ebs_Object& model) override { cueModelE = model; }
  void resolveFileRefs() override { resolveSamplingFileRefs(); }
};
}  // namespace pictor
