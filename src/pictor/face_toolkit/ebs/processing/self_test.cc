#include "pictor/face_toolkit/ebs/processing/self_test.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/esm/stream_ref.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(ebs_Test);

void ebs_Test::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.equalsDerived();
}

ebs_Test::ebs_Test() : outE(&esm_stdOutRef) { esm_initLib(); }

void ebs_Test::printText(std::string_view text) const {
  if (!outE) return;
  outE->writeChars(text);
  outE->flush();
}

}  // namespace pictor
