#include "pictor/face_toolkit/vfr/live_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/module_list.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Gives, on its k-th call, `stepE` times the first unit vector when k is odd and zero when k is
// even, whatever the features: a ring of n such vectors has a known spread.
class AlternatingMap : public ets_VectorMap {
  EBS_CLASS(AlternatingMap, ets_VectorMap);

 public:
  AlternatingMap() = default;
  explicit AlternatingMap(float step) : stepE(step) {}

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override {
    EXPECT_GT(in.size(), 0);
    out.size(2);
    out.fill(0);
    out[0] = (callsE++ % 2 == 1) ? stepE : 0;
    return *this;
  }

  float stepE = 0;
  mutable int32_t callsE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(AlternatingMap);
void AlternatingMap::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::stepE);
  s.copied(&Self::callsE);
}

// Hands the features on.
class IdentityMap : public ets_VectorMap {
  EBS_CLASS(IdentityMap, ets_VectorMap);

 public:
  IdentityMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override {
    out = in;
    return *this;
  }
};

EBS_DEFINE_UNLISTED_CLASS(IdentityMap);
void IdentityMap::describe(ebs_Schema<Self>&) {}

namespace {

using test_support::ErrorOf;

// The eyes and the mouth of the sample drawing, at scale and offset.
egp_SpatialGraph FaceGraph(float x, float y, float scale) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {x + 7 * scale, y + 9 * scale, 0});
  graph.appendNode(1, {x + 17 * scale, y + 9 * scale, 0});
  graph.appendNode(2, {x + 12 * scale, y + 18 * scale, 0});
  return graph;
}

// A face of scale 2 at (x, y), its noise changing with the frame as a live face's looks do.
epi_CommonDCR Frame(float x, float y, unsigned frame = 0) {
  samples::GreyImage grey(120, 100, 90);
  samples::DrawFace(grey, x, y, 2);
  samples::AddNoise(grey, 12, frame + 1);
  eim_ByteImage picture(grey.width, grey.height);
  std::copy(grey.pixels.begin(), grey.pixels.end(), picture.data());
  epi_CommonDCR carrier;
  carrier.setObject(epi_MAIN_BYTE_IMAGE, picture);
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, FaceGraph(x, y, 2));
  carrier.confidence(0.3f);
  carrier.approved(true);
  return carrier;
}

vfr_LiveCheckModule Module(const ets_VectorMap& map0, const ets_VectorMap& map1) {
  vfr_LiveCheckModule module;
  module.refGraphE = FaceGraph(16, 16, 1.5f);
  module.workWidthE = 64;
  module.gaborParamE.createKArr(2, 4, 1.2, 0.5, 3.1416, 2.0);
  ebs_ObjectSet maps;
  maps.set(0) = map0;
  maps.set(1) = map1;
  module.analyzerE = maps;
  return module;
}

// The confidences of the frames, of a face that moves a pixel each frame.
std::vector<float> Confidences(vfr_LiveCheckModule& module, int32_t frames, int32_t first = 0) {
  std::vector<float> confidences;
  for (int32_t k = first; k < first + frames; ++k) {
    module.in(Frame(20 + static_cast<float>(k % 3), 15, static_cast<unsigned>(k)));
    const epi_CommonDCR out = module.out();
    EXPECT_TRUE(out.approved());
    confidences.push_back(out.confidence());
  }
  return confidences;
}

TEST(VfrLiveCheck, ScoresTheSpreadsOnceTheRingsAreFull) {
  // A ring of ten vectors alternating 0 and a has the spread 10 (a / 2)^2 / 9 = 0.01 for
  // a^2 = 0.036; the second ring has none, so the score is 1 / (1 + e^-5).
  vfr_LiveCheckModule module = Module(AlternatingMap(std::sqrt(0.036f)), AlternatingMap(0));
  const std::vector<float> confidences = Confidences(module, 12);
  for (int32_t k = 0; k < 9; ++k) EXPECT_EQ(confidences[k], 0) << k;
  for (int32_t k = 9; k < 12; ++k) EXPECT_NEAR(confidences[k], 0.99331f, 1e-4) << k;

  // Equal spreads give one half.
  vfr_LiveCheckModule equal = Module(AlternatingMap(0.3f), AlternatingMap(0.3f));
  EXPECT_FLOAT_EQ(Confidences(equal, 10)[9], 0.5f);
}

TEST(VfrLiveCheck, ResetStartsANewSequence) {
  vfr_LiveCheckModule module = Module(IdentityMap(), AlternatingMap(0));
  const std::vector<float> first = Confidences(module, 20);
  EXPECT_GT(first[19], 0.5f);  // the moving face spreads its features
  EXPECT_EQ(module.execute("reset", nullptr), nullptr);
  const std::vector<float> after = Confidences(module, 10, 20);
  for (int32_t k = 0; k < 9; ++k) EXPECT_EQ(after[k], 0) << k;
  EXPECT_GT(after[9], 0.5f);
  // The list form resets as well.
  EXPECT_EQ(module.execute("reset", ebs_ObjectList()).get(), nullptr);
  EXPECT_EQ(Confidences(module, 9, 30), std::vector<float>(9, 0.0f));
  EXPECT_TRUE(module.canExecute("reset"));
  EXPECT_FALSE(module.canExecute("set roll"));
}

TEST(VfrLiveCheck, BufferSizesOfOneAndZero) {
  vfr_LiveCheckModule single = Module(IdentityMap(), AlternatingMap(0));
  single.bufSizeE = 1;
  for (float confidence : Confidences(single, 3)) EXPECT_EQ(confidence, 0.5f);  // no spread

  vfr_LiveCheckModule none = Module(IdentityMap(), IdentityMap());
  none.bufSizeE = 0;
  EXPECT_NE(ErrorOf([&] { none.in(Frame(20, 15)); }).find("buf size 0 holds no frame"),
            std::string::npos);

  vfr_LiveCheckModule noAnalyser = Module(IdentityMap(), IdentityMap());
  noAnalyser.analyzerE.release();
  EXPECT_EQ(Confidences(noAnalyser, 10)[9], 0);
}

TEST(VfrLiveCheck, TheSpreadOfARing) {
  std::vector<ets_FloatVec> ring(3);
  for (int32_t k = 0; k < 3; ++k) {
    ring[k].size(2);
    ring[k][0] = static_cast<float>(k);  // 0, 1, 2 about 1
    ring[k][1] = 5;
  }
  EXPECT_FLOAT_EQ(vfr_LiveCheckModule::spread(ring), 1.0f);  // (1 + 0 + 1) / 2
  EXPECT_EQ(vfr_LiveCheckModule::spread({ring[0]}), 0);
  ring[2].size(3);
  EXPECT_NE(ErrorOf([&] { vfr_LiveCheckModule::spread(ring); }), "no error");
}

TEST(VfrLiveCheck, AVersion100StreamKeepsTheFermiFactor) {
  vfr_LiveCheckModule module;
  module.fermiFactorE = 20;
  std::string text = test_support::TextOf(module);
  text.replace(text.find("1.01"), 4, "1.00");
  text.erase(text.find("fermi factor"));
  EXPECT_EQ(test_support::Parse<vfr_LiveCheckModule>(text).fermiFactorE, 500);
}

}  // namespace
}  // namespace pictor
