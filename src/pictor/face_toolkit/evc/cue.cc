#include "pictor/face_toolkit/evc/cue.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {
namespace {

[[noreturn]] void throwNoTemplates(const char* signature, const evc_Cue& cue) {
  throw ert_NotImplementedError("%s:\nFunction is not implemented in '%s'\n", signature,
                                cue.className());
}

[[noreturn]] void throwCannotCompute(const char* signature, const char* result, const evc_Cue& cue,
                                     const evc_Cue& other) {
  throw ert_NotImplementedError(
      "%s: cue '%s' cannot compute %s to '%s'; function is not implemented", signature,
      cue.className(), result, other.className());
}

}  // namespace

EBS_DEFINE_ABSTRACT_VALUE_CLASS(evc_Cue);

void evc_Cue::describe(ebs_Schema<Self>&) {}

void evc_Cue::score(float) {
  throw ert_Error("void evc_Cue::score( float scoreA ):\nFunction is not available for %s.\n",
                  className());
}

int32_t evc_Cue::exportArr(uint32_t*, int32_t) const {
  throwNoTemplates("int32 evc_Cue::exportArr( uint32* arrA, int32 arrSizeA ) const", *this);
}

int32_t evc_Cue::importArr(const uint32_t*, int32_t) {
  throwNoTemplates("int32 evc_Cue::importArr( const uint32* arrA, int32 arrSizeA )", *this);
}

float evc_Cue::sim(const evc_Cue& other) const {
  throwCannotCompute("float evc_Cue::sim( const evc_Cue& cueA ) const", "similarity", *this, other);
}

float evc_Cue::simBy(const evc_Cue& other, const evc_Relator& relator) const {
  return relator.sim(*this, other);
}

float evc_Cue::disp(const evc_Cue& other, ets_Float2DVec&) const {
  throwCannotCompute("float evc_Cue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const",
                     "disparity", *this, other);
}

void evc_Cue::vec(const evc_Cue& other, ets_FloatVec&) const {
  throwCannotCompute("void evc_Cue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const",
                     "vector relation", *this, other);
}

const evc_Cue& evc_asCue(const ebs_Object& object) {
  const auto* cue = dynamic_cast<const evc_Cue*>(&object);
  if (!cue) ebs_throwBadCast(object, evc_Cue::staticClassId());
  return *cue;
}

evc_CuePtr& evc_CuePtr::create(const ebs_ClassId& classId) {
  if (!classId.isDerivedFrom(evc_Cue::staticClassId())) {
    throw ert_Error(
        "evc_CuePtr& evc_CuePtr::create( const ebs_ClassId& classIdA ): classIdA '%s' is not a cue",
        classId.name());
  }
  assign(&ebs_checkedCast<evc_Cue>(*ebs_ObjectPtr().create(classId)));
  return *this;
}

}  // namespace pictor
