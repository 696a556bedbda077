#include "pictor/face_toolkit/vcr/threads.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(vcr_Thread);

void vcr_Thread::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("id =        ", &Self::idE);
  s.field("pool size = ", &Self::poolSizeE);
  s.equalsDerived();
}

EBS_DEFINE_CLASS(vcr_ThreadPool);

void vcr_ThreadPool::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.equalsDerived();
}

}  // namespace pictor
