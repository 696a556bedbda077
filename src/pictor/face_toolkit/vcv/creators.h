// What turns a face into a template: a cue creator makes the template from the face's picture,
// landmark graph and score; a feature-vector creator makes a float vector and a confidence.
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/evc/cue.h"

namespace pictor {

class vcv_CueCreator : public ebs_Object {
  EBS_CLASS(vcv_CueCreator, ebs_Object);

 public:
  vcv_CueCreator() = default;

  // A new template of templateClassId(), filled by `process`.
  ebs_ObjectRef createTemplate(const eim_Image& image, const egp_SpatialGraph& graph,
                               float score) const;

  virtual const ebs_ClassId& templateClassId() const = 0;
  // The class of picture it wants; eim_SegmLCByteImage asks for luma and chroma joined.
  virtual const ebs_ClassId& imageClassId() const = 0;
  // The format of its templates, which converters report and store in pre-templates.
  virtual int32_t cueFormatId() const = 0;
  virtual float process(const eim_Image& image, const egp_SpatialGraph& graph, float score,
                        evc_Cue& cue) const = 0;
};

class vcv_FeatureVectorCreator : public ebs_Object {
  EBS_INTERFACE_CLASS(vcv_FeatureVectorCreator, ebs_Object);

 public:
  vcv_FeatureVectorCreator() = default;

  // Writes the vector and returns a confidence.
  virtual float process(const eim_Image& image, const egp_SpatialGraph& graph,
                        ets_FloatVec& vec) const = 0;
};

// The vectors of several creators joined, then mapped if a vector map is set. The confidence is
// the creators' mean, 0 without creators.
class vcv_FvcCatArr : public vcv_FeatureVectorCreator {
  EBS_CLASS(vcv_FvcCatArr, vcv_FeatureVectorCreator);

 public:
  EBS_ASSIGNS_THROUGH(vcv_FeatureVectorCreator);

  vcv_FvcCatArr() = default;

  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;

  // Throws for an element that is no feature-vector creator, or a map that is no vector map.
  void checkConsistency() const;
  void resolveFileRefs() override;

  ebs_ObjectArr arrE;
  ebs_ObjectRef vecMapE;

 private:
  mutable ets_FloatVec partE;
  mutable ets_FloatVec joinedE;
};

}  // namespace pictor
