// Way points: the run's reset, the stored form read in any order, copies without the pool; and
// the tracer base's refusal of what a tracer does not provide.
#include "pictor/face_toolkit/vlf/tracer.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/vlf/feature.h"
#include "pictor/face_toolkit/vlf/patch.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;

TEST(WayPoint, ResetStartsARunAndKeepsScaleAndAngles) {
  vlf_WayPoint point;
  point.lScaleE = 0.3f;
  point.rollE = 12;
  point.activityE = 2;
  point.stageE = 3;
  point.statusE = -1;
  point.confidenceE = 4;
  point.reset(ets_Float2DVec(5, 6));
  EXPECT_EQ(point.posE, ets_Float2DVec(5, 6));
  EXPECT_EQ(point.activityE, 0);
  EXPECT_EQ(point.stageE, 0);
  EXPECT_EQ(point.statusE, 0);
  EXPECT_EQ(point.confidenceE, 0);
  EXPECT_EQ(point.lScaleE, 0.3f);
  EXPECT_EQ(point.rollE, 12);
}

TEST(WayPoint, ResetIsRefusedWhileScratchIsTaken) {
  vlf_WayPoint point;
  point.poolE.push<ets_FloatVec>();
  EXPECT_TOOLKIT_ERROR(point.reset(ets_Float2DVec(1, 1)),
                       "attempting to reset while objects are on stack");
  EXPECT_EQ(point.posE, ets_Float2DVec(0, 0));
  point.poolE.pop();
}

TEST(WayPoint, TextReadsFieldsInAnyOrderAndKeepsMissingOnes) {
  const auto point = Parse<vlf_WayPoint>(
      "vlf_WayPoint 1.00\n{\n\tstatus = -1\n\tpos = ( 3.5, -2 )\n\troll = 7\n}\n");
  EXPECT_EQ(point.statusE, -1);
  EXPECT_EQ(point.posE, ets_Float2DVec(3.5f, -2));
  EXPECT_EQ(point.rollE, 7);
  EXPECT_EQ(point.stageE, 0);
  EXPECT_TOOLKIT_ERROR(Parse<vlf_WayPoint>("vlf_WayPoint 1.00\n{\n\tweight = 1\n}\n"),
                       "'}' expected");
}

TEST(WayPoint, CopyLeavesTheDestinationsPool) {
  vlf_WayPoint source;
  source.posE = ets_Float2DVec(1, 2);
  source.panE = 9;
  source.poolE.push<ets_FloatVec>();
  vlf_WayPoint copy;
  copy = source;
  EXPECT_EQ(copy.posE, source.posE);
  EXPECT_EQ(copy.panE, 9);
  EXPECT_EQ(copy.poolE.size(), 0);
  source.poolE.pop();
}

// A tracer that provides evaluate only.
class BareTracer : public vlf_Tracer {
  EBS_CLASS(BareTracer, vlf_Tracer);

 public:
  BareTracer() = default;
  int32_t evaluate(const eim_ByteImage&, vlf_WayPoint& point) const override {
    return point.statusE;
  }
};

EBS_DEFINE_UNLISTED_CLASS(BareTracer);
void BareTracer::describe(ebs_Schema<Self>&) {}

TEST(Tracer, BaseRefusesWhatATracerDoesNotProvide) {
  BareTracer tracer;
  vlf_Specs specs;
  EXPECT_TOOLKIT_ERROR(tracer.getSpecs(specs),
                       "void vlf_Tracer::getSpecs( vlf_Specs& specsA ) const:\nFunction is not "
                       "available in BareTracer");
  EXPECT_TOOLKIT_ERROR(tracer.sampleSize(), "vlf_PatchSize vlf_Tracer::sampleSize() const");
  EXPECT_TOOLKIT_ERROR(const ebs_ObjectRef ref(vlf_Tracer::staticClassId()), "vlf_Tracer");
}

// Another tracer, of another class.
class RejectingTracer : public vlf_Tracer {
  EBS_CLASS(RejectingTracer, vlf_Tracer);

 public:
  RejectingTracer() = default;
  int32_t evaluate(const eim_ByteImage&, vlf_WayPoint& point) const override {
    return point.statusE = -1;
  }
};

EBS_DEFINE_UNLISTED_CLASS(RejectingTracer);
void RejectingTracer::describe(ebs_Schema<Self>&) {}

TEST(Tracer, AnyTwoTracersAreEqual) {
  EXPECT_TRUE(BareTracer() == RejectingTracer());
  EXPECT_TRUE(RejectingTracer() == BareTracer());
  EXPECT_FALSE(BareTracer() == vlf_WayPoint());
}

}  // namespace
}  // namespace pictor
