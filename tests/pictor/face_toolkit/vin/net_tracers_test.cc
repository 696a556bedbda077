// The network tracers: where the sample is cut or warped, how the output moves and judges the
// way point, the row profiles, and networks resolved by name from a shared set.
#include "pictor/face_toolkit/vin/net_tracers.h"

#include <gtest/gtest.h>

#include <vector>

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vin/conv_layers.h"
#include "pictor/face_toolkit/vin/tracer_parts.h"
#include "pictor/face_toolkit/vlf/patch.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

// Pixel (x, y) = 100 + 3 x + y, so that every sample value tells where it came from.
eim_ByteImage Ramp(int32_t w, int32_t h) {
  eim_ByteImage image(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) image.at(x, y) = static_cast<uint8_t>(100 + 3 * x + y);
  }
  return image;
}

float SampleValue(int32_t pixel) { return (pixel - 128) * 0.0078f; }

// Output k is `gain` x the front value at picks[k] (x, y).
vin_FullLayer Picker(int32_t w, int32_t h, const std::vector<std::pair<int32_t, int32_t>>& picks,
                     float gain = 1) {
  vin_FullLayer layer;
  layer.fAreaE = vin_ImageSize(w, h);
  layer.rAreaE = vin_ImageSize(static_cast<int32_t>(picks.size()), 1);
  layer.weightsE.size(static_cast<int32_t>(picks.size()));
  for (size_t k = 0; k < picks.size(); ++k) {
    layer.weightsE[k].init(w, h, 0);
    layer.weightsE[k].at(picks[k].first, picks[k].second) = gain;
  }
  return layer;
}

TEST(NetTracer, CutsTheSampleAroundTheWayPointAndWarpsPastTheBorder) {
  const eim_ByteImage image = Ramp(12, 10);
  vin_NetTracer tracer;
  tracer.netE.refE = Picker(4, 4, {{0, 0}, {3, 3}});
  tracer.netE.resolve();
  tracer.actIndexE = 0;
  tracer.rejThrE = -10;
  vlf_WayPoint inside;
  inside.reset(ets_Float2DVec(5, 5));  // window from (3, 3)
  tracer.evaluate(image, inside);
  EXPECT_FLOAT_EQ(inside.activityE, SampleValue(100 + 9 + 3));
  EXPECT_EQ(inside.poolE.size(), 0);

  // Warped with identity scale and roll, the same window gives the same sample.
  tracer.warpInputE = true;
  vlf_WayPoint warped;
  warped.reset(ets_Float2DVec(5, 5));
  tracer.evaluate(image, warped);
  EXPECT_FLOAT_EQ(warped.activityE, inside.activityE);

  // Past the left and top border the warp repeats the edge pixels.
  tracer.warpInputE = false;
  vlf_WayPoint corner;
  corner.reset(ets_Float2DVec(1, 1));  // window from (-1, -1)
  tracer.evaluate(image, corner);
  EXPECT_FLOAT_EQ(corner.activityE, SampleValue(100));
}

struct ReadOutCase {
  const char* name;
  float transLimit;
  float rejThr;
  int32_t actIndex;
  int32_t expectedStatus;
};

TEST(NetTracer, ActivityMovesAndLimitsDecideTheStatus) {
  // Outputs: 0 at (0, 0) = -28 x 0.0078 at the origin window, 1 and 2 the x and y moves.
  const eim_ByteImage image = Ramp(12, 10);
  const float act = SampleValue(100 + 9 + 3);
  const ReadOutCase cases[] = {
      {"accepted above the threshold", -1, act - 1, 0, 0},
      {"rejected at the threshold", -1, act, 0, -1},
      {"no activity stage keeps the status", -1, 1e9f, -1, 0},
      {"a zero trans limit rejects any move", 0, act - 1, 0, -1},
      {"a negative limit never rejects", -1, act - 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vin_NetTracer tracer;
    tracer.netE.refE = Picker(4, 4, {{0, 0}, {1, 0}, {0, 1}});
    tracer.netE.resolve();
    tracer.actIndexE = c.actIndex;
    tracer.xIndexE = 1;
    tracer.yIndexE = 2;
    tracer.rejThrE = c.rejThr;
    tracer.transLimitE = c.transLimit;
    vlf_WayPoint point;
    point.reset(ets_Float2DVec(5, 5));
    EXPECT_EQ(tracer.evaluate(image, point), c.expectedStatus);
    EXPECT_EQ(point.stageE, c.expectedStatus == 0 ? 1 : 0);
    EXPECT_FLOAT_EQ(point.posE.x, 5 + SampleValue(100 + 12 + 3));
    EXPECT_FLOAT_EQ(point.posE.y, 5 + SampleValue(100 + 9 + 4));
    if (c.actIndex == 0) {
      const float margin = act - c.rejThr;
      EXPECT_FLOAT_EQ(point.confidenceE, margin > 0 ? margin + 1.0 : 1 / (1 - double{margin}));
    }
  }
}

// The margin is a float difference; the gain drawn from it is computed in double. For these
// values the difference taken in double would give a confidence one float step away.
TEST(NetTracer, ConfidenceGrowsByTheGainOfTheFloatMargin) {
  vlf_WayPoint point;
  point.reset(ets_Float2DVec(0, 0));
  const float activity = 1.04539871f;
  const float threshold = 0.0286396649f;
  vin_addActivity(point, activity, threshold);
  const float margin = activity - threshold;
  EXPECT_EQ(point.statusE, 0);
  EXPECT_EQ(point.confidenceE, static_cast<float>(double{margin} + 1));
  EXPECT_NE(point.confidenceE, static_cast<float>(double{activity} - threshold + 1));

  vlf_WayPoint rejected;
  rejected.reset(ets_Float2DVec(0, 0));
  vin_addActivity(rejected, -1.5f, 0.5f);
  EXPECT_EQ(rejected.statusE, -1);
  EXPECT_EQ(rejected.confidenceE, static_cast<float>(1 / (1 - double{-2.0f})));
}

TEST(NetTracer, ScaleAddsUpOnlyWhenTheSampleIsWarped) {
  eim_ByteImage flat(8, 8);
  flat.fill(138);  // every sample value 10 x 0.0078
  for (const bool warp : {false, true}) {
    vin_NetTracer tracer;
    tracer.netE.refE = Picker(4, 4, {{0, 0}}, 0.1f / (10 * 0.0078f));
    tracer.netE.resolve();
    tracer.lScaleIndexE = 0;
    tracer.warpInputE = warp;
    vlf_WayPoint point;
    point.reset(ets_Float2DVec(4, 4));
    tracer.evaluate(flat, point);
    tracer.evaluate(flat, point);
    EXPECT_NEAR(point.lScaleE, warp ? 0.2f : 0.1f, 1e-6);
  }
}

TEST(NetTracer, RefusesIndicesOutsideTheOutput) {
  vin_NetTracer tracer;
  tracer.netE.refE = Picker(2, 2, {{0, 0}});
  tracer.netE.resolve();
  tracer.panIndexE = 1;
  vlf_WayPoint point;
  point.reset(ets_Float2DVec(2, 2));
  EXPECT_TOOLKIT_ERROR(tracer.evaluate(Ramp(4, 4), point), "pan index 1 is outside");
  EXPECT_EQ(point.poolE.size(), 0);
  EXPECT_EQ(point.panE, 0);
}

// An index in a field that the read-out does not take is no error: x without y, and the cos roll
// element without a limit.
TEST(NetTracer, IndicesThatAreNotReadAreNotChecked) {
  struct Case {
    const char* name;
    int32_t xIndex, yIndex, cosRollIndex;
    float cosRollLimit;
    const char* error;  // null: evaluates
  };
  const Case cases[] = {
      {"x without y", 5, -1, -1, -1, nullptr},
      {"y without x", -1, 5, -1, -1, nullptr},
      {"cos roll without a limit", -1, -1, 5, -1, nullptr},
      {"x with y", 5, 0, -1, -1, "x index 5 is outside"},
      {"cos roll under a limit", -1, -1, 5, 0.5f, "cos roll index 5 is outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vin_NetTracer tracer;
    tracer.netE.refE = Picker(2, 2, {{0, 0}});
    tracer.netE.resolve();
    tracer.xIndexE = c.xIndex;
    tracer.yIndexE = c.yIndex;
    tracer.cosRollIndexE = c.cosRollIndex;
    tracer.cosRollLimitE = c.cosRollLimit;
    vlf_WayPoint point;
    point.reset(ets_Float2DVec(2, 2));
    if (c.error) {
      EXPECT_TOOLKIT_ERROR(tracer.evaluate(Ramp(4, 4), point), c.error);
    } else {
      EXPECT_EQ(tracer.evaluate(Ramp(4, 4), point), 0);
      EXPECT_EQ(point.posE.x, 2);
    }
  }
}

TEST(NetTracer, NamedNetworkIsResolvedFromTheSharedSet) {
  vin_NetTracer tracer;
  tracer.netE.refE = ebs_StringObj("finder");
  tracer.netE.resolve();
  EXPECT_EQ(tracer.sampleSize().widthE, 0);
  vlf_WayPoint point;
  point.reset(ets_Float2DVec(2, 2));
  EXPECT_TOOLKIT_ERROR(tracer.evaluate(Ramp(4, 4), point), "missing network");

  ebs_ObjectSSet shared;
  shared.set("finder", Picker(3, 2, {{0, 0}}));
  ebs_ObjectSSet other;
  other.set("finder", Picker(2, 2, {{0, 0}}));
  tracer.attachSharedData(shared);
  EXPECT_EQ(tracer.sampleSize().widthE, 3);
  tracer.detachSharedData(other);  // another set's network is not the attached one
  EXPECT_EQ(tracer.sampleSize().widthE, 3);
  point.reset(ets_Float2DVec(2, 2));
  EXPECT_EQ(tracer.evaluate(Ramp(4, 4), point), 0);
  tracer.detachSharedData(shared);
  EXPECT_EQ(tracer.sampleSize().widthE, 0);

  vin_NetTracer empty;
  EXPECT_TOOLKIT_ERROR(empty.sampleSize(), "no network specified");
}

TEST(NetTracer, EightBitNetworkSeesPixelsMinus128) {
  vin_NetTracer tracer;
  tracer.netE.refE = Picker(4, 4, {{0, 0}, {3, 3}}).convertToInt8();
  tracer.netE.resolve();
  tracer.actIndexE = 1;
  tracer.rejThrE = -10;
  vlf_WayPoint point;
  point.reset(ets_Float2DVec(5, 5));
  tracer.evaluate(Ramp(12, 10), point);
  // Pixel 100 + 18 + 6 = 124 at (6, 6): -4 / 128, within the product's rounding.
  EXPECT_NEAR(point.activityE, -4.0f / 128, 1.0f / 64);
  EXPECT_EQ(point.poolE.size(), 0);
}

struct ProfileCase {
  const char* name;
  std::vector<float> values;
  int32_t width;
  float zeroAct;
  float groundAct;
  std::vector<float> centroids;
  double mass;
};

TEST(RowProfiles, CentroidsAndMass) {
  const ProfileCase cases[] = {
      {"weight at the right end", {0, 0, 1}, 3, 0, 0, {1}, 1},
      {"ground damps toward 0", {0, 0, 1}, 3, 0, 1, {0.5f}, 2},
      {"values at or below zero act weigh 0", {0.2f, 0.1f, 0.2f}, 3, 0.2f, 0.1f, {0}, 0.1},
      {"a single column sits at 0", {5, 7}, 1, 0, 0, {0, 0}, 12},
      {"two rows", {1, 0, 0, 1}, 2, 0, 0, {-1, 1}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ets_FloatVec values(static_cast<int32_t>(c.values.size()));
    for (size_t i = 0; i < c.values.size(); ++i) values[i] = c.values[i];
    ets_FloatVec centroids;
    const auto rows = static_cast<int32_t>(c.values.size()) / c.width;
    EXPECT_NEAR(vin_rowProfiles(values, c.width, rows, c.zeroAct, c.groundAct, centroids), c.mass,
                1e-6);
    ASSERT_EQ(centroids.size(), rows);
    for (int32_t r = 0; r < rows; ++r) EXPECT_FLOAT_EQ(centroids[r], c.centroids[r]);
  }
}

TEST(RowProfiles, GroundJoinsTheSumOfTheWeights) {
  // (0.1 + 0.37) + 0.065 and 0.1 + (0.37 + 0.065) are a float step apart.
  const float ground = 0.1f, left = 0.37f, right = 0.065f;
  const volatile float weights = left + right;
  const float sum = ground + weights;
  ets_FloatVec values(2);
  values[0] = left;
  values[1] = right;
  ets_FloatVec centroids;
  EXPECT_EQ(vin_rowProfiles(values, 2, 1, 0, ground, centroids), double{sum});
  EXPECT_EQ(centroids[0], (right - left) / sum);
}

TEST(NetTracer, AVecMapOfAnotherClassIsTheReferencesError) {
  vin_NetTracer tracer;
  tracer.netE.refE = Picker(4, 4, {{0, 0}});
  tracer.netE.resolve();
  tracer.vecMapE = vlf_WayPoint();
  vlf_WayPoint point;
  point.reset(ets_Float2DVec(5, 5));
  EXPECT_TOOLKIT_ERROR(tracer.evaluate(Ramp(12, 10), point), "ebs_ObjectRef::object");
  EXPECT_EQ(point.poolE.size(), 0);
}

TEST(HmsTracer, RowTableMovesTheWayPointAndMassJudgesIt) {
  // Output 3 x 2: row 0 picks three sample pixels, row 1 one of them twice.
  vin_FullLayer layer = Picker(4, 4, {{0, 0}, {1, 0}, {2, 0}, {0, 0}, {0, 0}, {3, 3}});
  layer.rAreaE = vin_ImageSize(3, 2);
  eim_ByteImage image(8, 8);
  image.fill(128);
  image.at(4, 2) = 228;  // sample (2, 0) of the window from (2, 2)
  image.at(5, 5) = 178;  // sample (3, 3)
  vin_HmsTracer tracer;
  tracer.netE.refE = layer;
  tracer.netE.resolve();
  tracer.groundActE = 0;
  tracer.rejThrE = 1;
  tracer.offsE = ets_FloatVec{0.5f, 0};
  tracer.netRowIdxArrE = ebs_IntArr{1, 0, -1, 0};
  vlf_WayPoint point;
  point.reset(ets_Float2DVec(4, 4));
  EXPECT_EQ(tracer.evaluate(image, point), 0);
  // Row 0: all weight at +1, plus the offset; row 1: all weight at +1.
  EXPECT_FLOAT_EQ(point.posE.x, 4 + 1);
  EXPECT_FLOAT_EQ(point.posE.y, 4 + 1.5f);
  EXPECT_FLOAT_EQ(point.rollE, 1.5f);
  EXPECT_FLOAT_EQ(point.activityE, 100 * 0.0078f + 50 * 0.0078f);
  EXPECT_FLOAT_EQ(point.confidenceE, point.activityE);
  EXPECT_EQ(point.stageE, 1);  // 1.17 > 1 accepts
}

TEST(HmsTracer, RefusesARowTableOrOffsetsThatDoNotFitTheOutput) {
  vin_HmsTracer tracer;
  tracer.netE.refE = Picker(2, 2, {{0, 0}});
  tracer.netE.resolve();
  tracer.netRowIdxArrE = ebs_IntArr{1};
  vlf_WayPoint point;
  point.reset(ets_Float2DVec(2, 2));
  EXPECT_TOOLKIT_ERROR(tracer.evaluate(Ramp(4, 4), point), "is outside the network output");
  EXPECT_EQ(point.activityE, 0);
  // Two output rows, one factor.
  tracer.netRowIdxArrE = ebs_IntArr{};
  vin_FullLayer column = Picker(1, 2, {{0, 0}, {0, 1}});
  column.rAreaE = vin_ImageSize(1, 2);
  tracer.netE.refE = column;
  tracer.netE.resolve();
  tracer.diagE = ets_FloatVec{2};
  EXPECT_TOOLKIT_ERROR(tracer.evaluate(Ramp(4, 4), point), "shorter than the 2 output rows");
  EXPECT_EQ(point.poolE.size(), 0);
}

}  // namespace
}  // namespace pictor
