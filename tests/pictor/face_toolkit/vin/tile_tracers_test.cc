// The tile-merge-scan tracers: the precomputed tile map gives what the four tiles computed afresh
// give at way points on tile corners, the block a way point picks, tile extraction at the border,
// and the checks of the networks' areas.
#include "pictor/face_toolkit/vin/tile_tracers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vin/conv_layers.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::Parse;
using test_support::TextOf;

// A single-channel convolution with a random k x k kernel, step 1, over `out` x `out` results.
vin_BundledConvLayer RandomConv(int32_t k, int32_t out, std::mt19937& random) {
  std::uniform_real_distribution<float> weight(-0.2f, 0.2f);
  vin_BundledConvLayer layer;
  layer.geometryE.fBundle = 1;
  layer.geometryE.rBundle = 1;
  layer.geometryE.kernelSize = vin_ImageSize(k, k);
  layer.geometryE.kernelSpacing = ets_Int2DVec(1, 1);
  layer.geometryE.step = ets_Int2DVec(1, 1);
  layer.geometryE.rSize = vin_ImageSize(out, out);
  layer.fAreaE = vin_ImageSize(out + k - 1, out + k - 1);
  layer.rAreaE = vin_ImageSize(out, out);
  layer.weightsE.size(1);
  layer.weightsE[0].init(k, k, 0);
  for (int32_t i = 0; i < k * k; ++i) layer.weightsE[0].data()[i] = weight(random);
  return layer;
}

eim_ByteImage RandomImage(int32_t w, int32_t h, std::mt19937& random) {
  std::uniform_int_distribution<int> pixel(0, 255);
  eim_ByteImage image(w, h);
  for (int32_t i = 0; i < w * h; ++i) image.data()[i] = static_cast<uint8_t>(pixel(random));
  return image;
}

// Tiles of 4 x 4 give 2 x 2 results; the merge network reads 4 x 4 and writes 2 x 2.
template <class Tracer>
Tracer Int8Tracer(std::mt19937& random) {
  Tracer tracer;
  tracer.tileNetE.refE = RandomConv(3, 2, random).convertToInt8();
  tracer.mergeNetE.refE = RandomConv(3, 2, random).convertToInt8();
  tracer.tileNetE.resolve(&vin_Int8Net::staticClassId());
  tracer.mergeNetE.resolve(&vin_Int8Net::staticClassId());
  return tracer;
}

// The merge output's value `index` at the tile corner (cx, cy), from the two networks alone: the
// 2 W x 2 H window around the corner, border pixels repeated, run as four tiles.
float MergeValueByHand(const vin_Int8Net& tileNet, const vin_Int8Net& mergeNet,
                       const eim_ByteImage& image, int32_t cx, int32_t cy, int32_t index) {
  ebs_ObjectStack stack;
  const vin_ImageSize front = tileNet.fArea();
  const vin_ImageSize result = tileNet.rArea();
  vin_Int8Image mergeInput;
  mergeInput.size(mergeNet.fArea());
  for (int32_t j = 0; j < 2; ++j) {
    for (int32_t i = 0; i < 2; ++i) {
      vin_Int8Image tile;
      tile.size(front);
      tile.exp(-7);
      for (int32_t y = 0; y < front.h; ++y) {
        for (int32_t x = 0; x < front.w; ++x) {
          const int32_t px = std::clamp(cx - front.w + i * front.w + x, 0, image.width() - 1);
          const int32_t py = std::clamp(cy - front.h + j * front.h + y, 0, image.height() - 1);
          tile.row(y)[x] = static_cast<int8_t>(image.at(px, py) - 128);
        }
      }
      tileNet.fwdMap(vin_Offset(0, 0), vin_Offset(i * result.w, j * result.h), tile, mergeInput,
                     stack);
    }
  }
  vin_Int8Image output;
  output.size(mergeNet.rArea());
  mergeNet.fwdMap(mergeInput, output, stack);
  return std::ldexp(static_cast<float>(output[index]), output.exp());
}

// Tracer and untiled copy agree at every tile corner, and `check` sees each tiled way point.
template <class Tracer, class Check>
void ExpectTiledEqualsUntiledOnTileCorners(Tracer tracer, Check check) {
  std::mt19937 random(7);
  const eim_ByteImage image = RandomImage(26, 22, random);
  // The grid a detector lays: tile corners at ox + c W, the map one tile before them.
  const int32_t ox = 3;
  const int32_t oy = 1;
  tracer.initTiling(image, ox - 4, oy - 4, 4, 4, 6, 5);
  Tracer untiled = tracer;
  untiled.optimizedTilingE = false;
  for (int32_t r = 0; r < 5; ++r) {
    for (int32_t c = 0; c < 6; ++c) {
      SCOPED_TRACE(testing::Message() << "tile corner " << c << ", " << r);
      const ets_Float2DVec corner(static_cast<float>(ox + 4 * c), static_cast<float>(oy + 4 * r));
      vlf_WayPoint tiled;
      vlf_WayPoint fresh;
      tiled.reset(corner);
      fresh.reset(corner);
      EXPECT_EQ(tracer.evaluate(image, tiled), untiled.evaluate(image, fresh));
      EXPECT_EQ(tiled.activityE, fresh.activityE);
      EXPECT_EQ(tiled.confidenceE, fresh.confidenceE);
      EXPECT_EQ(tiled.posE.x, fresh.posE.x);
      EXPECT_EQ(tiled.posE.y, fresh.posE.y);
      EXPECT_EQ(tiled.rollE, fresh.rollE);
      EXPECT_EQ(tiled.poolE.size(), 0);
      check(image, ox + 4 * c, oy + 4 * r, tiled);
    }
  }
}

TEST(TileMergeScanInt8Tracer, TiledEqualsUntiledAtWayPointsOnTileCorners) {
  std::mt19937 random(1);
  auto tracer = Int8Tracer<vin_TileMergeScanInt8Tracer>(random);
  tracer.actIndexE = 3;
  tracer.rejThrE = -0.5f;
  const auto& tileNet = tracer.tileNetE.refE.object<vin_Int8Net>();
  const auto& mergeNet = tracer.mergeNetE.refE.object<vin_Int8Net>();
  std::set<float> activities;
  ExpectTiledEqualsUntiledOnTileCorners(
      tracer, [&](const eim_ByteImage& image, int32_t x, int32_t y, const vlf_WayPoint& point) {
        EXPECT_EQ(point.activityE, MergeValueByHand(tileNet, mergeNet, image, x, y, 3));
        activities.insert(point.activityE);
      });
  EXPECT_GT(activities.size(), 10u);  // the corners really differ
}

TEST(HmsTileMergeScanInt8Tracer, TiledEqualsUntiledAtWayPointsOnTileCorners) {
  std::mt19937 random(2);
  auto tracer = Int8Tracer<vin_HmsTileMergeScanInt8Tracer>(random);
  tracer.zeroActE = -1;
  std::set<float> moves;
  ExpectTiledEqualsUntiledOnTileCorners(
      tracer, [&](const eim_ByteImage&, int32_t x, int32_t, const vlf_WayPoint& point) {
        moves.insert(point.posE.x - static_cast<float>(x));
      });
  EXPECT_GT(moves.size(), 10u);  // the corners really differ
}

TEST(TileMergeScanTracer, FloatMapPicksTheBlockNearestThePosition) {
  // The merge output's first value is the block's top-left tile result: compare with the untiled
  // 8-bit family is not possible, so compare blocks by their own map.
  std::mt19937 random(3);
  const eim_ByteImage image = RandomImage(20, 20, random);
  vin_TileMergeScanTracer tracer;
  tracer.tileNetE.refE = RandomConv(3, 2, random);
  tracer.mergeNetE.refE = RandomConv(3, 2, random);
  tracer.actIndexE = 0;
  tracer.rejThrE = -100;
  vlf_WayPoint before;
  before.reset(ets_Float2DVec(1, 1));
  EXPECT_TOOLKIT_ERROR(tracer.evaluate(image, before), "tiling has not been initialized");
  // The scratch objects came back: the way point can be reset again.
  EXPECT_EQ(before.poolE.size(), 0);
  before.reset(ets_Float2DVec(1, 1));
  tracer.initTiling(image, 0, 0, 4, 4, 3, 3);
  const auto activityAt = [&](float x, float y) {
    vlf_WayPoint point;
    point.reset(ets_Float2DVec(x, y));
    tracer.evaluate(image, point);
    return point.activityE;
  };
  // x0 + 1.4 W still picks the block from tile 0, x0 + 1.6 W the one from tile 1.
  EXPECT_EQ(activityAt(1.4f * 4, 4), activityAt(4, 4));
  EXPECT_EQ(activityAt(1.6f * 4, 4), activityAt(8, 4));
  EXPECT_NE(activityAt(4, 4), activityAt(8, 4));
  EXPECT_EQ(activityAt(4, 1.4f * 4), activityAt(4, 4));
  EXPECT_EQ(activityAt(4, 1.6f * 4), activityAt(4, 8));
  // Past the map the merge pass refuses to read.
  vlf_WayPoint outside;
  outside.reset(ets_Float2DVec(40, 4));
  EXPECT_TOOLKIT_ERROR(tracer.evaluate(image, outside), "does not fit into image");
  vlf_WayPoint left;
  left.reset(ets_Float2DVec(-8, 4));  // the block from tile column -3
  EXPECT_TOOLKIT_ERROR(tracer.evaluate(image, left), "does not fit into image");
  // A vec map of another class is the reference's error, not passed over.
  tracer.vecMapE = vlf_WayPoint();
  vlf_WayPoint mapped;
  mapped.reset(ets_Float2DVec(4, 4));
  EXPECT_TOOLKIT_ERROR(tracer.evaluate(image, mapped), "ebs_ObjectRef::object");
}

TEST(TileMergeScanInt8Tracer, TileAtTheBorderRepeatsTheEdgeAndFloatTileIsWarped) {
  // A 1 x 1 "tile network" passes its single value through: the tile map then holds the tile's
  // pixels, and a 2 x 2 merge sum shows them.
  eim_ByteImage image(4, 4);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 4; ++x) image.at(x, y) = static_cast<uint8_t>(128 + 16 * x + 4 * y);
  }
  vin_FullLayer pass;
  pass.fAreaE = vin_ImageSize(1, 1);
  pass.rAreaE = vin_ImageSize(1, 1);
  pass.weightsE.size(1);
  pass.weightsE[0].init(1, 1, 1);
  vin_FullLayer pick = pass;
  pick.fAreaE = vin_ImageSize(2, 2);
  pick.weightsE[0].init(2, 2, 0);
  pick.weightsE[0].at(0, 0) = 1;  // the block's top-left tile
  vin_TileMergeScanInt8Tracer tracer;
  tracer.tileNetE.refE = pass.convertToInt8();
  tracer.mergeNetE.refE = pick.convertToInt8();
  tracer.tileNetE.resolve(&vin_Int8Net::staticClassId());
  tracer.mergeNetE.resolve(&vin_Int8Net::staticClassId());
  tracer.actIndexE = 0;
  tracer.rejThrE = -100;
  tracer.initTiling(image, -2, 1, 1, 1, 3, 1);  // tile columns -2 ... 1
  vlf_WayPoint point;
  point.reset(ets_Float2DVec(-1, 2));  // block from tile column -2: pixel (0, 1)
  tracer.evaluate(image, point);
  EXPECT_EQ(point.activityE, 4 / 128.0f);

  vin_TileMergeScanTracer floatTracer;
  floatTracer.tileNetE.refE = pass;
  floatTracer.mergeNetE.refE = pick;
  floatTracer.actIndexE = 0;
  floatTracer.rejThrE = -100;
  floatTracer.initTiling(image, -2, 1, 1, 1, 3, 1);
  vlf_WayPoint floatPoint;
  floatPoint.reset(ets_Float2DVec(-1, 2));
  floatTracer.evaluate(image, floatPoint);
  EXPECT_NEAR(floatPoint.activityE, 4 * 0.0078f, 1e-6);
}

TEST(HmsTileMergeScanInt8Tracer, FixedRowsMoveThePositionAndReplaceTheScale) {
  eim_ByteImage image(6, 6);
  image.fill(192);  // every tile value 0.5
  vin_FullLayer pass;
  pass.fAreaE = vin_ImageSize(1, 1);
  pass.rAreaE = vin_ImageSize(1, 1);
  pass.weightsE.size(1);
  pass.weightsE[0].init(1, 1, 1);
  // Three rows of two columns; each row's weight at +1, -1 and +1.
  vin_FullLayer rows;
  rows.fAreaE = vin_ImageSize(2, 2);
  rows.rAreaE = vin_ImageSize(2, 3);
  rows.weightsE.size(6);
  for (int32_t k = 0; k < 6; ++k) rows.weightsE[k].init(2, 2, 0);
  rows.weightsE[1].at(0, 0) = 1;
  rows.weightsE[2].at(0, 0) = 1;
  rows.weightsE[5].at(0, 0) = 1;
  vin_HmsTileMergeScanInt8Tracer tracer;
  tracer.tileNetE.refE = pass.convertToInt8();
  tracer.mergeNetE.refE = rows.convertToInt8();
  tracer.tileNetE.resolve(&vin_Int8Net::staticClassId());
  tracer.mergeNetE.resolve(&vin_Int8Net::staticClassId());
  tracer.groundActE = 0;
  tracer.initTiling(image, 0, 0, 1, 1, 4, 4);
  vlf_WayPoint point;
  point.reset(ets_Float2DVec(2, 2));
  point.lScaleE = 5;
  EXPECT_EQ(tracer.evaluate(image, point), 0);
  EXPECT_FLOAT_EQ(point.posE.x, 3);
  EXPECT_FLOAT_EQ(point.posE.y, 1);
  EXPECT_FLOAT_EQ(point.lScaleE, 1);  // replaced, not added
  EXPECT_FLOAT_EQ(point.activityE, 1.5f);
  EXPECT_EQ(point.stageE, 1);
}

TEST(TileMergeScanInt8Tracer, RefusesStepsAndAreasThatDoNotFit) {
  std::mt19937 random(4);
  auto tracer = Int8Tracer<vin_TileMergeScanInt8Tracer>(random);
  const eim_ByteImage image = RandomImage(12, 12, random);
  EXPECT_TOOLKIT_ERROR(tracer.initTiling(image, 0, 0, 3, 4, 1, 1), "x-tile mismatch( 4 vs. 3)");
  EXPECT_TOOLKIT_ERROR(tracer.initTiling(image, 0, 0, 4, 5, 1, 1), "y-tile mismatch( 4 vs. 5)");
  EXPECT_TOOLKIT_ERROR(tracer.initTiling(image, 0, 0, 4, 4, -1, 1), "negative tile count");

  auto wide = tracer;
  wide.mergeNetE.refE = RandomConv(3, 3, random).convertToInt8();  // reads 5 x 5
  wide.mergeNetE.resolve(&vin_Int8Net::staticClassId());
  EXPECT_TOOLKIT_ERROR(wide.initTiling(image, 0, 0, 4, 4, 1, 1), "tile-merge area mismatch");
  wide.optimizedTilingE = false;
  wide.initTiling(image, 0, 0, 4, 3, 1, 1);  // nothing to do, nothing checked
  vlf_WayPoint point;
  point.reset(ets_Float2DVec(4, 4));
  EXPECT_TOOLKIT_ERROR(wide.evaluate(image, point), "tile-merge area mismatch");

  tracer.actIndexE = 4;  // the merge output has 4 values
  tracer.initTiling(image, 0, 0, 4, 4, 1, 1);
  vlf_WayPoint late;
  late.reset(ets_Float2DVec(4, 4));
  EXPECT_TOOLKIT_ERROR(tracer.evaluate(image, late), "act index 4 is outside");
  EXPECT_EQ(late.activityE, 0);
}

TEST(TileMergeScanInt8Tracer, NamedNetworksComeFromTheSharedSet) {
  std::mt19937 random(5);
  const auto held = Int8Tracer<vin_TileMergeScanInt8Tracer>(random);
  vin_TileMergeScanInt8Tracer tracer;
  tracer.tileNetE.refE = ebs_StringObj("tile");
  tracer.mergeNetE.refE = ebs_StringObj("merge");
  const eim_ByteImage image = RandomImage(12, 12, random);
  EXPECT_TOOLKIT_ERROR(tracer.initTiling(image, 0, 0, 4, 4, 1, 1), "tile-net missing");
  ebs_ObjectSSet shared;
  shared.set("tile", *held.tileNetE.refE.get());
  shared.set("merge", RandomConv(3, 2, random));  // a float network is not taken
  tracer.attachSharedData(shared);
  EXPECT_TOOLKIT_ERROR(tracer.initTiling(image, 0, 0, 4, 4, 1, 1), "merge-net missing");
  shared.set("merge", *held.mergeNetE.refE.get());
  tracer.attachSharedData(shared);
  tracer.initTiling(image, 0, 0, 4, 4, 1, 1);
  tracer.detachSharedData(shared);
  EXPECT_TOOLKIT_ERROR(tracer.initTiling(image, 0, 0, 4, 4, 1, 1), "tile-net missing");
}

TEST(TileMergeScanInt8Tracer, OldBinaryDataKeepsOptimizedTilingOn) {
  vin_TileMergeScanInt8Tracer tracer;
  tracer.optimizedTilingE = false;
  tracer.actIndexE = 2;
  std::string bytes = BinaryOf(tracer);
  // Version 100 ends before the optimized tiling byte.
  const std::string version101("\x65\x00\x00\x00", 4);
  const auto at = bytes.find(version101);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 4, std::string("\x64\x00\x00\x00", 4));
  bytes.pop_back();
  const auto old = Parse<vin_TileMergeScanInt8Tracer>(bytes);
  EXPECT_TRUE(old.optimizedTilingE);
  EXPECT_EQ(old.actIndexE, 2);
  // Text of version 1.00 may still name the switch.
  std::string text = TextOf(tracer);
  text.replace(text.find("1.01"), 4, "1.00");
  EXPECT_FALSE(Parse<vin_TileMergeScanInt8Tracer>(text).optimizedTilingE);
  EXPECT_FALSE(Parse<vin_TileMergeScanInt8Tracer>(TextOf(tracer)).optimizedTilingE);
}

TEST(TileMergeScanInt8Tracer, AssignmentAndReadingKeepTheTilingState) {
  std::mt19937 random(9);
  auto tiled = Int8Tracer<vin_TileMergeScanInt8Tracer>(random);
  const auto other = Int8Tracer<vin_TileMergeScanInt8Tracer>(random);
  const eim_ByteImage image = RandomImage(12, 12, random);
  tiled.initTiling(image, 0, 0, 4, 4, 1, 1);
  vin_TileMergeScanInt8Tracer copy;
  static_cast<ebs_Object&>(copy) = static_cast<const ebs_Object&>(tiled);
  vlf_WayPoint point;
  point.reset(ets_Float2DVec(4, 4));
  EXPECT_TOOLKIT_ERROR(copy.evaluate(image, point), "tiling has not been initialized");
  // The tiled tracer keeps its map through an assignment and a read of another one's settings.
  static_cast<ebs_Object&>(tiled) = static_cast<const ebs_Object&>(other);
  point.reset(ets_Float2DVec(4, 4));
  EXPECT_EQ(tiled.evaluate(image, point), 0);
  tiled.readText(TextOf(other));
  point.reset(ets_Float2DVec(4, 4));
  EXPECT_EQ(tiled.evaluate(image, point), 0);
}

}  // namespace
}  // namespace pictor
