// Two relators that wrap another relator.
//
// vfr_SdkRelator is what a relator module file holds: the relator that compares templates, with
// the clusterer and the cluster relator that go with it. vfr_ScalarMapRelator calibrates the
// inner relator's similarity by an offset and a factor, or maps its relation vector to a score.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {

class ets_ScalarMap;

// Answers every comparison through the inner relator; without one those throw. The parent
// operations do nothing without one.
class vfr_SdkRelator : public evc_Relator {
  EBS_CLASS(vfr_SdkRelator, evc_Relator);

 public:
  vfr_SdkRelator() = default;

  bool cue1ClassOk(const ebs_ClassId& classId) const override;
  bool cue2ClassOk(const ebs_ClassId& classId) const override;

  // The objects of their references, or null.
  const evc_Clusterer* clusterer() const override;
  const evc_ClusterRelator* clusterRelator() const override;

  int32_t cueFormatId() const override;
  bool acceptsTemplate(const uint32_t* words, int32_t size) const override;

  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
            int32_t size2) const override;
  float disp(const evc_Cue& cue1, const evc_Cue& cue2, ets_Float2DVec& displacement) const override;
  void vec(const evc_Cue& cue1, const evc_Cue& cue2, ets_FloatVec& relations) const override;

  uint32_t imageStamp(const evc_Cue& cue) const override;
  uint32_t imageStamp(const uint32_t* words, int32_t size) const override;

  bool isConsistent(const void* cueTemplate, ebs_String* report) const override;
  int32_t headerMode(const uint32_t* words, int32_t size) const override;

  void setParent(const ebs_Object* parent) override;
  bool lacksParent() const override;
  uint32_t auxQuery(uint32_t first, uint32_t second) const override;

  void resolveFileRefs() override;

  ebs_ObjectRef relatorRefE;         // an evc_Relator
  ebs_ObjectRef clustererRefE;       // an evc_Clusterer
  ebs_ObjectRef clusterRelatorRefE;  // an evc_ClusterRelator

 private:
  const evc_Relator& inner() const;
};

// The similarity is (s + offset) * factor, unclamped, where s is the scalar map of the two cues'
// relation vector when there is a map, and their similarity otherwise. Without an inner relator
// the first cue compares itself with the second. Templates are compared as the base does.
class vfr_ScalarMapRelator : public evc_Relator {
  EBS_CLASS(vfr_ScalarMapRelator, evc_Relator);

 public:
  vfr_ScalarMapRelator() = default;

  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  void resolveFileRefs() override;

  ebs_ObjectRef relatorE;  // an evc_Relator, or none
  ebs_ObjectRef sclMapE;   // an ets_ScalarMap, or none
  float simOffsetE = 0;
  float simFactorE = 1;

 private:
  mutable ets_FloatVec relationsE;
};

// The scalar map that the reference holds; throws under the signature for another class.
const ets_ScalarMap& vfr_scalarMap(const ebs_ObjectRef& ref, const char* signature);

}  // namespace pictor
