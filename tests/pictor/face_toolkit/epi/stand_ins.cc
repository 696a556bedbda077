#include "tests/pictor/face_toolkit/epi/stand_ins.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_UNLISTED_CLASS(TestModule);
EBS_DEFINE_UNLISTED_CLASS(TestSource);
EBS_DEFINE_UNLISTED_CLASS(TestSink);

void TestModule::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::confidenceE);
  s.copied(&Self::approvesE);
  s.copied(&Self::failsE);
  s.copied(&Self::commandE);
}

void TestSource::describe(ebs_Schema<Self>&) {}
void TestSink::describe(ebs_Schema<Self>&) {}

}  // namespace pictor
