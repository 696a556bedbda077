#include "pictor/face_toolkit/vfr/sdk_relators.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/evc/clusterer.h"

namespace pictor {

EBS_DEFINE_CLASS(vfr_SdkRelator);
EBS_DEFINE_CLASS(vfr_ScalarMapRelator);

const ets_ScalarMap& vfr_scalarMap(const ebs_ObjectRef& ref, const char* signature) {
  // Some scalar maps are listed under another base, so the class table cannot tell.
  const auto* map = dynamic_cast<const ets_ScalarMap*>(ref.get());
  if (!map) {
    throw ert_Error("%s:\nscalar map expected, found '%s'", signature,
                    ref.empty() ? "none" : ref->className());
  }
  return *map;
}

void vfr_SdkRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("relator ref =         ", &Self::relatorRefE);
  s.field("clusterer ref =       ", &Self::clustererRefE);
  s.field("cluster relator ref = ", &Self::clusterRelatorRefE);
}

const evc_Relator& vfr_SdkRelator::inner() const {
  if (relatorRefE.empty()) {
    throw ert_Error("%s:\nno relator attached", "const evc_Relator& vfr_SdkRelator::inner() const");
  }
  return relatorRefE.object<evc_Relator>();
}

bool vfr_SdkRelator::cue1ClassOk(const ebs_ClassId& classId) const {
  return inner().cue1ClassOk(classId);
}

bool vfr_SdkRelator::cue2ClassOk(const ebs_ClassId& classId) const {
  return inner().cue2ClassOk(classId);
}

const evc_Clusterer* vfr_SdkRelator::clusterer() const {
  return clustererRefE.empty() ? nullptr : &clustererRefE.object<evc_Clusterer>();
}

const evc_ClusterRelator* vfr_SdkRelator::clusterRelator() const {
  return clusterRelatorRefE.empty() ? nullptr : &clusterRelatorRefE.object<evc_ClusterRelator>();
}

int32_t vfr_SdkRelator::cueFormatId() const { return inner().cueFormatId(); }

bool vfr_SdkRelator::acceptsTemplate(const uint32_t* words, int32_t size) const {
  return inner().acceptsTemplate(words, size);
}

float vfr_SdkRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  return inner().sim(cue1, cue2);
}

float vfr_SdkRelator::sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
                          int32_t size2) const {
  return inner().sim(words1, size1, words2, size2);
}

float vfr_SdkRelator::disp(const evc_Cue& cue1, const evc_Cue& cue2,
                           ets_Float2DVec& displacement) const {
  return inner().disp(cue1, cue2, displacement);
}

void vfr_SdkRelator::vec(const evc_Cue& cue1, const evc_Cue& cue2, ets_FloatVec& relations) const {
  inner().vec(cue1, cue2, relations);
}

uint32_t vfr_SdkRelator::imageStamp(const evc_Cue& cue) const { return inner().imageStamp(cue); }

uint32_t vfr_SdkRelator::imageStamp(const uint32_t* words, int32_t size) const {
  return inner().imageStamp(words, size);
}

bool vfr_SdkRelator::isConsistent(const void* cueTemplate, ebs_String* report) const {
  return inner().isConsistent(cueTemplate, report);
}

int32_t vfr_SdkRelator::headerMode(const uint32_t* words, int32_t size) const {
  return inner().headerMode(words, size);
}

void vfr_SdkRelator::setParent(const ebs_Object* parent) {
  if (!relatorRefE.empty()) relatorRefE.object<evc_Relator>().setParent(parent);
}

bool vfr_SdkRelator::lacksParent() const { return !relatorRefE.empty() && inner().lacksParent(); }

uint32_t vfr_SdkRelator::auxQuery(uint32_t first, uint32_t second) const {
  return relatorRefE.empty() ? 0 : inner().auxQuery(first, second);
}

void vfr_SdkRelator::resolveFileRefs() {
  for (ebs_ObjectRef* ref : {&relatorRefE, &clustererRefE, &clusterRelatorRefE}) {
    if (!ref->empty()) (*ref)->resolveFileRefs();
  }
}

void vfr_ScalarMapRelator::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("relator = ", &Self::relatorE);
  s.field("scl map = ", &Self::sclMapE);
  s.field("sim offset = ", &Self::simOffsetE).since(101);
  s.field("sim factor = ", &Self::simFactorE).since(101);
}

float vfr_ScalarMapRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  constexpr const char* kSignature =
      "float vfr_ScalarMapRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
  const evc_Relator* inner = relatorE.empty() ? nullptr : &relatorE.object<evc_Relator>();
  float similarity;
  if (!sclMapE.empty()) {
    if (inner) {
      inner->vec(cue1, cue2, relationsE);
    } else {
      cue1.vec(cue2, relationsE);
    }
    similarity = vfr_scalarMap(sclMapE, kSignature).map(relationsE);
  } else {
    similarity = inner ? inner->sim(cue1, cue2) : cue1.sim(cue2);
  }
  return (similarity + simOffsetE) * simFactorE;
}

void vfr_ScalarMapRelator::resolveFileRefs() {
  if (!relatorE.empty()) relatorE->resolveFileRefs();
  if (!sclMapE.empty()) sclMapE->resolveFileRefs();
}

}  // namespace pictor
