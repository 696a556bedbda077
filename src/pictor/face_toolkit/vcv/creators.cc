#include "pictor/face_toolkit/vcv/creators.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(vcv_CueCreator);

void vcv_CueCreator::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

ebs_ObjectRef vcv_CueCreator::createTemplate(const eim_Image& image, const egp_SpatialGraph& graph,
                                             float score) const {
  ebs_ObjectRef cue(templateClassId());
  auto* target = dynamic_cast<evc_Cue*>(cue.get());
  if (!target) ebs_throwBadCast(*cue, evc_Cue::staticClassId());
  process(image, graph, score, *target);
  return cue;
}

EBS_DEFINE_ABSTRACT_CLASS(vcv_FeatureVectorCreator);

void vcv_FeatureVectorCreator::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

EBS_DEFINE_CLASS(vcv_FvcCatArr);

void vcv_FvcCatArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("arr =     ", &Self::arrE).notCopied();
  s.field("vec map = ", &Self::vecMapE).optional();
  s.afterRead(&Self::checkConsistency);
  // A copy works with the same creators, not with clones of them.
  s.afterAssign(
      [](Self& self, const Self& source) { self.arrE.assign(source.arrE, ebs_SHARE_OBJECTS); });
}

void vcv_FvcCatArr::checkConsistency() const {
  static const char* const kSignature = "void vcv_FvcCatArr::checkConsistency() const";
  for (int32_t i = 0; i < arrE.size(); ++i) {
    if (!arrE[i].as<vcv_FeatureVectorCreator>()) {
      // An empty element has no class name to report; it is named "NULL" rather than followed.
      throw ert_Error("%s:\ninvalid fvc object '%s' in arrE[ %i ]\n", kSignature,
                      arrE[i].empty() ? "NULL" : arrE[i]->className(), i);
    }
  }
  if (!vecMapE.empty() && !vecMapE.as<ets_VectorMap>()) {
    throw ert_Error("%s:\ninvalid vecMapE '%s'", kSignature, vecMapE->className());
  }
}

void vcv_FvcCatArr::resolveFileRefs() {
  arrE.resolveFileRefs();
  vecMapE.resolveFileRefs();
}

float vcv_FvcCatArr::process(const eim_Image& image, const egp_SpatialGraph& graph,
                             ets_FloatVec& vec) const {
  joinedE.size(0);
  float sum = 0;
  for (int32_t i = 0; i < arrE.size(); ++i) {
    sum += arrE[i].object<vcv_FeatureVectorCreator>().process(image, graph, partE);
    for (const float value : partE) joinedE.append(value);
  }
  if (vecMapE.empty()) {
    vec = joinedE;
  } else {
    vecMapE.object<ets_VectorMap>().map(joinedE, vec);
  }
  return arrE.size() == 0 ? 0.0f : sum / static_cast<float>(arrE.size());
}

}  // namespace pictor
