// A model for elastic matching: node positions with a cue for each.
#pragma once

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/evc/cue_collection.h"

namespace pictor {

// Fuses the similarities of a graph's nodes into one.
class evc_Integrator : public ebs_Object {
  EBS_CLASS(evc_Integrator, ebs_Object);

 public:
  evc_Integrator() = default;

  virtual float integrate(const ebs_FloatArr& similarities) const = 0;
};

// The base of the parameters with which a family of graphs is trained.
class evc_GraphTrainParam : public ebs_Object {
  EBS_CLASS(evc_GraphTrainParam, ebs_Object);

 public:
  evc_GraphTrainParam() = default;
};

class evc_CueGraph : public evc_Cue {
  EBS_CLASS(evc_CueGraph, evc_Cue);

 public:
  evc_CueGraph() = default;

  // These throw when the reference is empty or holds an object of another class.
  const ege_Cluster2D& cluster() const { return clusterRefE.object<ege_Cluster2D>(); }
  const evc_CueCollection& cueCollection() const {
    return cueCollectionRefE.object<evc_CueCollection>();
  }

  // That of the cues, always at precision 0.
  ebs_ObjectPtr paramPtr(int32_t precision) const override;

  // The tag, the integrator and the image size are not compared, and stay when clearing.
  bool equals(const ebs_Object& other) const override;
  void clear() override;

  ebs_String spatialTagE;
  ebs_ObjectRef clusterRefE;
  ebs_ObjectRef cueCollectionRefE;
  ebs_ObjectRef integratorRefE;  // an evc_Integrator, or none for the mean
  ebs_IntArr idArrE;
  ebs_IntArr groupBitFieldArrE;
  ebs_IntArr connectionArrE;
  int32_t cueImageWidthE = 0;
  int32_t cueImageHeightE = 0;
};

class evc_CueGraphPtr : public ert_TmplPtr<evc_CueGraph> {
 public:
  using ert_TmplPtr::ert_TmplPtr;
  evc_CueGraphPtr() = default;
  evc_CueGraphPtr(const ert_TmplPtr& other) : ert_TmplPtr(other) {}

  // Points at a new cue graph of the class; throws when that is no cue graph class.
  evc_CueGraphPtr& create(const ebs_ClassId& classId);
};

}  // namespace pictor
