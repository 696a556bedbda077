#include "pictor/face_toolkit/vtr/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

vtr_KalmanScalarFilter Kalman(ets_Float3DVec p, ets_Float3DVec q, float r) {
  vtr_KalmanScalarFilter filter;
  filter.pInitE = p;
  filter.qE = q;
  filter.rE = r;
  filter.reset();
  return filter;
}

TEST(KalmanScalarFilter, WithoutNoiseFollowsTheMeasurements) {
  vtr_KalmanScalarFilter filter = Kalman({1, 1, 0}, {0, 0, 0}, 0);
  EXPECT_EQ(filter.process(0.0, 5.0f), 5.0f);
  EXPECT_FLOAT_EQ(filter.process(1.0, 7.0f), 7.0f);
  EXPECT_FLOAT_EQ(filter.process(2.0, 4.0f), 4.0f);
  filter.reset();
  EXPECT_EQ(filter.process(3.0, -2.0f), -2.0f);
}

TEST(KalmanScalarFilter, ANewFilterTakesItsFirstMeasurementAsIs) {
  vtr_KalmanScalarFilter withDefaults;
  EXPECT_EQ(withDefaults.process(5.0, 8.0f), 8.0f);
  EXPECT_EQ(withDefaults.predict(6.0), 8.0f);

  vtr_KalmanScalarFilter noiseless;
  noiseless.pInitE = {1, 1, 0};
  EXPECT_EQ(noiseless.process(2.0, 5.0f), 5.0f);
  EXPECT_FLOAT_EQ(noiseless.process(3.0, 7.0f), 7.0f);
}

TEST(KalmanScalarFilter, OneStepByHand) {
  vtr_KalmanScalarFilter filter = Kalman({2, 1, 0.5f}, {0.25f, 0.5f, 0.125f}, 4);
  filter.process(0.0, 1.0f);
  // dt 2: P00' = 2 + .25 + 2*2*.5 + 4*1 = 8.25, P01' = .125 + 2*1, P11' = 1.5; S = 8.25 + 2*4.
  const float p00 = 8.25f, p01 = 2.125f, s = 8.25f + 2 * 4;
  const float e = 3.0f - 1.0f;
  EXPECT_FLOAT_EQ(filter.process(2.0, 3.0f, 2.0f), 1.0f + p00 / s * e);
  // The velocity took p01 / s of the innovation; the prediction runs on with it.
  EXPECT_FLOAT_EQ(filter.predict(3.0), 1.0f + p00 / s * e + p01 / s * e);
}

TEST(KalmanScalarFilter, StreamsItsSettings) {
  vtr_KalmanScalarFilter filter = Kalman({1, 2, 3}, {4, 5, 6}, 7);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const auto read = Parse<vtr_KalmanScalarFilter>(Written(filter, type));
    EXPECT_EQ(read.pInitE, filter.pInitE);
    EXPECT_EQ(read.qE, filter.qE);
    EXPECT_EQ(read.rE, 7.0f);
  }
  EXPECT_NE(TextOf(filter).find("p init = "), std::string::npos);
}

// A face-like reference with depth, centred off the origin.
egp_SpatialGraph Reference(bool flat = false) {
  egp_SpatialGraph graph;
  const float z = flat ? 0.0f : 1.0f;
  graph.appendNode(0, {10, 10, 2 * z});
  graph.appendNode(1, {30, 10, 2 * z});
  graph.appendNode(2, {20, 25, 5 * z});
  graph.appendNode(3, {20, 35, z});
  graph.appendNode(4, {12, 30, 0});
  return graph;
}

egp_SpatialGraph Moved(const egp_SpatialGraph& reference, const ets_Float3DAlt& alt) {
  egp_SpatialGraph centred = reference;
  centred.translate3D(-centred.center());
  egp_SpatialGraph moved;
  moved.transform(alt, centred);
  return moved;
}

void ExpectSamePositions(const egp_SpatialGraph& a, const egp_SpatialGraph& b, float tolerance) {
  ASSERT_EQ(a.nodeCount(), b.nodeCount());
  for (int32_t i = 0; i < a.nodeCount(); ++i) {
    EXPECT_NEAR(a.node(i).posE.x, b.node(i).posE.x, tolerance) << i;
    EXPECT_NEAR(a.node(i).posE.y, b.node(i).posE.y, tolerance) << i;
  }
}

TEST(RigidFilters, WithoutScalarFiltersReproduceTheMeasuredPose) {
  for (bool flat : {false, true}) {
    const egp_SpatialGraph reference = Reference(flat);
    vtr_RigidFilter rigid;
    vtr_RigidPlanarFilter planar;
    rigid.refGraphE.setClone(&reference);
    planar.refGraphE.setClone(&reference);
    const ets_Float3DMat roll = vde_poseMat({0, 0, 20}, vde_CONVENTION_1);
    const egp_SpatialGraph measured = Moved(reference, {{100, 50, 0}, 1.5f * roll});
    for (const vtr_Filter* filter :
         {static_cast<vtr_Filter*>(&rigid), static_cast<vtr_Filter*>(&planar)}) {
      egp_SpatialGraph out;
      EXPECT_EQ(filter->process(0.7f, 0.0, measured, out), 0.7f);
      ExpectSamePositions(out, measured, 0.05f);
    }
  }
}

TEST(RigidFilter, ReproducesATurnedHead) {
  const egp_SpatialGraph reference = Reference();
  vtr_RigidFilter filter;
  filter.refGraphE.setClone(&reference);
  const ets_Float3DMat turn = vde_poseMat({10, -25, 5}, vde_CONVENTION_1);
  const egp_SpatialGraph measured = Moved(reference, {{40, 60, 0}, 0.8f * turn});
  egp_SpatialGraph out;
  filter.process(1.0f, 0.0, measured, out);
  ExpectSamePositions(out, measured, 0.05f);
}

// Translations along x by the given amounts, each at its time.
struct Step {
  double time;
  float x;
};

TEST(RigidFilters, WeighTheMeasurementBySmoothnessOverConfidence) {
  const egp_SpatialGraph reference = Reference(true);
  const vtr_KalmanScalarFilter kalman = Kalman({1, 1, 0}, {0.5f, 0.5f, 0}, 1);
  for (float confidence : {0.5f, 0.0f}) {
    vtr_RigidPlanarFilter planar;
    vtr_RigidFilter rigid;
    planar.refGraphE.setClone(&reference);
    rigid.refGraphE.setClone(&reference);
    planar.filtersE[vtr_RigidPlanarFilter::kX].setClone(&kalman);
    rigid.filtersE[vtr_RigidFilter::kX].setClone(&kalman);
    planar.setSmoothness(1.0f);
    rigid.setSmoothness(1.0f);
    vtr_KalmanScalarFilter expected = kalman;
    expected.reset();
    const float weight = confidence > 0 ? 2.0f : 1.0f;
    for (const Step& step : {Step{0, 10}, Step{1, 14}, Step{2, 11}, Step{3, 20}}) {
      const egp_SpatialGraph measured =
          Moved(reference, {{step.x, 5, 0}, ets_Float3DMat::identity()});
      const float x = expected.process(step.time, step.x, weight);
      egp_SpatialGraph fromPlanar, fromRigid;
      EXPECT_EQ(planar.process(confidence, step.time, measured, fromPlanar), confidence);
      rigid.process(confidence, step.time, measured, fromRigid);
      ExpectSamePositions(fromPlanar, Moved(reference, {{x, 5, 0}, ets_Float3DMat::identity()}),
                          1e-3f);
      ExpectSamePositions(fromRigid, fromPlanar, 1e-3f);
    }
    // The prediction runs on from the last measurement.
    egp_SpatialGraph predicted;
    EXPECT_EQ(planar.predict(4.0, predicted), confidence);
    const float x = expected.predict(4.0);
    ExpectSamePositions(predicted, Moved(reference, {{x, 5, 0}, ets_Float3DMat::identity()}),
                        1e-3f);
  }
}

TEST(RigidFilters, PredictAfterResetGivesTheCentredReference) {
  const egp_SpatialGraph reference = Reference();
  egp_SpatialGraph centred = reference;
  centred.translate3D(-centred.center());
  vtr_RigidFilter rigid;
  vtr_RigidPlanarFilter planar;
  rigid.refGraphE.setClone(&reference);
  planar.refGraphE.setClone(&reference);
  for (vtr_Filter* filter : {static_cast<vtr_Filter*>(&rigid), static_cast<vtr_Filter*>(&planar)}) {
    egp_SpatialGraph out;
    filter->process(0.9f, 0.0, Moved(reference, {{3, 4, 0}, ets_Float3DMat::identity()}), out);
    filter->reset();
    EXPECT_EQ(filter->predict(1.0, out), 0.0f);
    ExpectSamePositions(out, centred, 1e-4f);
  }
}

TEST(RigidFilters, NeedAReferenceGraph) {
  egp_SpatialGraph out;
  EXPECT_EQ(ErrorOf([&] { vtr_RigidFilter().process(1, 0, Reference(), out); }),
            "ert_Error float vtr_RigidFilter::process( float confidenceA, double timeStampA, const "
            "egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const:\n"
            "reference graph missing");
  EXPECT_EQ(
      ErrorOf([&] { vtr_RigidPlanarFilter().predict(0, out); }),
      "ert_Error float vtr_RigidPlanarFilter::predict( double timeA, egp_SpatialGraph& outGraphA ) "
      "const:\nreference graph missing");
}

TEST(RigidFilters, StreamTheirSettings) {
  const egp_SpatialGraph reference = Reference();
  const vtr_KalmanScalarFilter kalman = Kalman({1, 2, 3}, {4, 5, 6}, 7);
  vtr_RigidFilter rigid;
  rigid.refGraphE.setClone(&reference);
  rigid.filtersE[vtr_RigidFilter::kPan].setClone(&kalman);
  rigid.smoothnessE = 0.25f;
  const std::string text = TextOf(rigid);
  EXPECT_LT(text.find("roll filter =  "), text.find("pan filter =   "));
  EXPECT_LT(text.find("pan filter =   "), text.find("tilt filter =  "));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const auto read = Parse<vtr_RigidFilter>(Written(rigid, type));
    EXPECT_EQ(read.smoothnessE, 0.25f);
    ASSERT_NE(read.refGraphE.as<egp_SpatialGraph>(), nullptr);
    EXPECT_EQ(read.refGraphE.as<egp_SpatialGraph>()->nodeCount(), reference.nodeCount());
    const auto* pan = read.filtersE[vtr_RigidFilter::kPan].as<vtr_KalmanScalarFilter>();
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->rE, 7.0f);
    EXPECT_EQ(read.filtersE[vtr_RigidFilter::kTilt].get(), nullptr);
  }
}

TEST(RigidFilter, ReadsBinaryOfTheFirstVersion) {
  vtr_RigidFilter filter;
  filter.smoothnessE = 0.5f;
  const std::string current = BinaryOf(filter);
  const std::string header = Header(vtr_RigidFilter::staticClassId().id());
  ASSERT_EQ(current.substr(0, header.size() + 4), header + Bytes(int32_t{101}));
  const std::string old = header + Bytes(int32_t{100}) + header + Bytes(int32_t{100}) +
                          current.substr(header.size() + 4);
  EXPECT_EQ(Parse<vtr_RigidFilter>(old).smoothnessE, 0.5f);
}

}  // namespace
}  // namespace pictor
