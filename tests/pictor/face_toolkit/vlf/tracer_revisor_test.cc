// The tracer revisor: the input graph's sample goes to the main tracer, and the reference graph
// comes back placed where the way point ended, in image coordinates.
#include "pictor/face_toolkit/vlf/tracer_revisor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vlf/patch.h"
#include "pictor/face_toolkit/vlf/tracer.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

// Moves the way point by a fixed step and reports a fixed run.
class StepTracer : public vlf_Tracer {
  EBS_CLASS(StepTracer, vlf_Tracer);

 public:
  StepTracer() = default;
  void getRefGraph(egp_SpatialGraph& graph) const override { graph = refE; }
  vlf_PatchSize sampleSize() const override { return vlf_PatchSize(20, 20); }
  int32_t evaluate(const eim_ByteImage& sample, vlf_WayPoint& point) const override {
    EXPECT_EQ(sample.width(), 20);
    point.posE += stepE;
    point.statusE = statusE;
    point.stageE += stagesE;
    point.confidenceE += confidenceE;
    return statusE;
  }
  void attachSharedData(ebs_Object&) override { ++attachedE; }
  void detachSharedData(ebs_Object&) override { --attachedE; }
  egp_SpatialGraph refE;
  ets_Float2DVec stepE;
  int32_t statusE = 0;
  int32_t stagesE = 2;
  float confidenceE = 3;
  int32_t attachedE = 0;  // not copied
};

EBS_DEFINE_UNLISTED_CLASS(StepTracer);
void StepTracer::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::refE);
  s.copied(&Self::stepE);
  s.copied(&Self::statusE);
  s.copied(&Self::stagesE);
  s.copied(&Self::confidenceE);
}

// Two eyes 8 apart about the sample centre's origin.
egp_SpatialGraph Eyes() {
  egp_SpatialGraph graph;
  graph.appendNode(1, ets_Float3DVec(-4, 0, 0));
  graph.appendNode(2, ets_Float3DVec(4, 0, 0));
  return graph;
}

vlf_TracerRevisor Revisor(const StepTracer& tracer) {
  vlf_TracerRevisor revisor;
  revisor.mainTracerRefE = tracer;
  return revisor;
}

// The eyes twice as far apart, turned by 30 degrees and moved to (50, 40).
egp_SpatialGraph Found() {
  egp_SpatialGraph graph;
  const double a = 30 * 3.14159265358979 / 180;
  const auto c = static_cast<float>(std::cos(a));
  const auto s = static_cast<float>(std::sin(a));
  graph.appendNode(1, ets_Float3DVec(50 - 8 * c, 40 - 8 * s, 0));
  graph.appendNode(2, ets_Float3DVec(50 + 8 * c, 40 + 8 * s, 0));
  return graph;
}

TEST(TracerRevisor, StayingTracerGivesTheInputGraphBack) {
  StepTracer tracer;
  tracer.refE = Eyes();
  egp_SpatialGraph out;
  const float result = Revisor(tracer).process(eim_ByteImage(100, 80), Found(), out);
  EXPECT_FLOAT_EQ(result, 0.5f);  // q = 3 - 2
  ASSERT_EQ(out.nodeCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(out.node(i).posE.x, Found().node(i).posE.x, 1e-3);
    EXPECT_NEAR(out.node(i).posE.y, Found().node(i).posE.y, 1e-3);
  }
}

TEST(TracerRevisor, AStepInTheSampleIsScaledAndTurnedIntoTheImage) {
  StepTracer tracer;
  tracer.refE = Eyes();
  tracer.stepE = ets_Float2DVec(1, 0);
  egp_SpatialGraph out;
  Revisor(tracer).process(eim_ByteImage(100, 80), Found(), out);
  // One sample pixel is two image pixels along the eyes' line at 30 degrees.
  const double a = 30 * 3.14159265358979 / 180;
  EXPECT_NEAR(out.node(0).posE.x, Found().node(0).posE.x + 2 * std::cos(a), 1e-3);
  EXPECT_NEAR(out.node(0).posE.y, Found().node(0).posE.y + 2 * std::sin(a), 1e-3);
}

TEST(TracerRevisor, PostTracerMovesTheAcceptedPointButLeavesTheResult) {
  StepTracer main;
  main.refE = Eyes();
  StepTracer post;
  post.stepE = ets_Float2DVec(1, 0);
  post.statusE = -1;  // its verdict does not count
  post.stagesE = 5;
  post.confidenceE = 100;
  vlf_TracerRevisor revisor = Revisor(main);
  revisor.postTracerRefE = post;
  egp_SpatialGraph out;
  EXPECT_FLOAT_EQ(revisor.process(eim_ByteImage(100, 80), Found(), out), 0.5f);  // main's q = 1
  const double a = 30 * 3.14159265358979 / 180;
  EXPECT_NEAR(out.node(1).posE.x, Found().node(1).posE.x + 2 * std::cos(a), 1e-3);
  EXPECT_NEAR(out.node(1).posE.y, Found().node(1).posE.y + 2 * std::sin(a), 1e-3);

  // Shared data reaches both tracers, and only tracers that are set.
  ebs_ObjectSSet shared;
  revisor.attachSharedData(&shared);
  EXPECT_EQ(revisor.mainTracerRefE.object<StepTracer>().attachedE, 1);
  EXPECT_EQ(revisor.postTracerRefE.object<StepTracer>().attachedE, 1);
  revisor.detachSharedData(&shared);
  EXPECT_EQ(revisor.mainTracerRefE.object<StepTracer>().attachedE, 0);
  EXPECT_EQ(revisor.postTracerRefE.object<StepTracer>().attachedE, 0);
  vlf_TracerRevisor mainOnly = Revisor(main);
  mainOnly.attachSharedData(&shared);
  EXPECT_EQ(mainOnly.mainTracerRefE.object<StepTracer>().attachedE, 1);
}

TEST(TracerRevisor, RejectionLeavesTheOutputUnlessMinStageIsReached) {
  StepTracer tracer;
  tracer.refE = Eyes();
  tracer.statusE = -1;
  tracer.stagesE = 0;
  vlf_TracerRevisor revisor = Revisor(tracer);
  egp_SpatialGraph out;
  out.appendNode(7, ets_Float3DVec(1, 2, 3));
  EXPECT_EQ(revisor.process(eim_ByteImage(100, 80), Found(), out), -1.0f);
  EXPECT_EQ(out.nodeCount(), 1);
  revisor.minStageE = 0;
  EXPECT_FLOAT_EQ(revisor.process(eim_ByteImage(100, 80), Found(), out), 0.75f);  // q = 3
  EXPECT_EQ(out.nodeCount(), 2);
}

TEST(TracerRevisor, RefusesOtherImagesAndAMissingTracer) {
  StepTracer tracer;
  tracer.refE = Eyes();
  egp_SpatialGraph out;
  EXPECT_TOOLKIT_ERROR(Revisor(tracer).process(eim_RGBByteImage(), Found(), out),
                       "imageA (eim_RGBByteImage) must be eim_ByteImage");
  EXPECT_TOOLKIT_ERROR(vlf_TracerRevisor().process(eim_ByteImage(10, 10), Found(), out), "");
}

}  // namespace
}  // namespace pictor
