// The tracer sequence: members run in order until one rejects, and the shared set it holds
// connects members that name their networks as soon as it is read or assigned.
#include "pictor/face_toolkit/vin/tracer_sequence.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vin/conv_layers.h"
#include "pictor/face_toolkit/vin/net_tracers.h"
#include "pictor/face_toolkit/vlf/feature.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::Parse;
using test_support::TextOf;

// Counts its runs in the activity and gives the verdict it was told.
class VerdictTracer : public vlf_Tracer {
  EBS_CLASS(VerdictTracer, vlf_Tracer);

 public:
  VerdictTracer() = default;
  explicit VerdictTracer(int32_t status) : statusE(status) {}
  int32_t evaluate(const eim_ByteImage&, vlf_WayPoint& point) const override {
    point.activityE += 1;
    point.statusE = statusE;
    if (statusE == 0) ++point.stageE;
    return statusE;
  }
  int32_t statusE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(VerdictTracer);
void VerdictTracer::describe(ebs_Schema<Self>& s) { s.copied(&Self::statusE); }

TEST(TracerSequence, StopsAtTheFirstRejection) {
  vin_TracerSequence sequence;
  sequence.tracerArrE.append(VerdictTracer(0));
  sequence.tracerArrE.append(VerdictTracer(-1));
  sequence.tracerArrE.append(VerdictTracer(0));
  vlf_WayPoint point;
  point.reset(ets_Float2DVec(1, 1));
  EXPECT_EQ(sequence.evaluate(eim_ByteImage(), point), -1);
  EXPECT_EQ(point.activityE, 2);
  EXPECT_EQ(point.stageE, 1);

  vin_TracerSequence empty;
  point.statusE = -1;
  EXPECT_EQ(empty.evaluate(eim_ByteImage(), point), -1);
  EXPECT_EQ(point.activityE, 2);
}

TEST(TracerSequence, ReadingAndAssigningConnectNamedNetworks) {
  vin_FullLayer net;
  net.fAreaE = vin_ImageSize(3, 5);
  net.rAreaE = vin_ImageSize(1, 1);
  net.weightsE.size(1);
  net.weightsE[0].init(3, 5, 0);
  vin_NetTracer member;
  member.netE.refE = ebs_StringObj("eyes");
  vin_TracerSequence sequence;
  sequence.tracerArrE.append(member);
  sequence.tracerArrE.append(member);
  sequence.sampleSizeE = vlf_PatchSize(3, 5);
  ebs_ObjectSSet shared;
  shared.set("eyes", net);
  sequence.sharedDataE = shared;

  for (const std::string& bytes : {TextOf(sequence), BinaryOf(sequence)}) {
    const auto read = Parse<vin_TracerSequence>(bytes);
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(read.tracerArrE.object<vlf_Tracer>(i).sampleSize().widthE, 3);
    }
    vin_TracerSequence copy;
    copy = read;
    EXPECT_EQ(copy.tracerArrE.object<vlf_Tracer>(1).sampleSize().heightE, 5);
    EXPECT_EQ(copy.sampleSize().heightE, 5);
  }
  // Text of version 1.00 may name the shared data too; only binary data of 1.00 lacks it.
  std::string text = TextOf(sequence);
  text.replace(text.find("1.01"), 4, "1.00");
  EXPECT_EQ(Parse<vin_TracerSequence>(text).tracerArrE.object<vlf_Tracer>(0).sampleSize().widthE,
            3);
  // Binary data of 1.00 ends before it, and a read leaves it as it was.
  std::string bytes = BinaryOf(sequence);
  const std::string version = test_support::Bytes(int32_t{101});
  const auto at = bytes.find(version);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, version.size(), test_support::Bytes(int32_t{100}));
  bytes.resize(bytes.size() - BinaryOf(sequence.sharedDataE).size());
  const auto old = Parse<vin_TracerSequence>(bytes);
  EXPECT_TRUE(old.sharedDataE.empty());
  EXPECT_EQ(old.sampleSize().heightE, 5);
}

TEST(TracerSequence, GettersNeedTheirReferences) {
  vin_TracerSequence sequence;
  egp_SpatialGraph graph;
  vlf_Specs specs;
  EXPECT_TOOLKIT_ERROR(sequence.getRefGraph(graph), "no ref graph specified");
  EXPECT_TOOLKIT_ERROR(sequence.getSpecs(specs), "no specs specified");
  EXPECT_TOOLKIT_ERROR(sequence.specs(specs), "Function is not available in vin_TracerSequence");
}

}  // namespace
}  // namespace pictor
