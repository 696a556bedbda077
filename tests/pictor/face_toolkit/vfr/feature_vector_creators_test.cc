#include "pictor/face_toolkit/vfr/feature_vector_creators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;

constexpr const char* kDirectProcess =
    "ert_Error void vfr_DirectFeatureVectorCreator::process( const eim_Image& imageA, const "
    "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const:\n";

// Gives the vector and confidence it holds.
class FixedCreator : public vfr_FeatureVectorCreator {
  EBS_CLASS(FixedCreator, vfr_FeatureVectorCreator);

 public:
  FixedCreator() = default;
  FixedCreator(std::initializer_list<float> values, float confidence) : confidenceE(confidence) {
    for (const float value : values) vecE.append(value);
  }
  float process(const eim_Image&, const egp_SpatialGraph&, ets_FloatVec& vec) const override {
    vec = vecE;
    return confidenceE;
  }

  ets_FloatVec vecE;
  float confidenceE = 1;
};

EBS_DEFINE_UNLISTED_CLASS(FixedCreator);
void FixedCreator::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::vecE);
  s.copied(&Self::confidenceE);
}

egp_SpatialGraph Graph(std::initializer_list<ets_Float3DVec> positions) {
  egp_SpatialGraph graph;
  int32_t id = 0;
  for (const ets_Float3DVec& position : positions) graph.appendNode(id++, position);
  return graph;
}

// A w x w picture whose pixels all differ.
eim_ByteImage Ramp(int32_t width) {
  eim_ByteImage picture(width, width);
  for (int32_t i = 0; i < width * width; ++i) picture.data()[i] = static_cast<uint8_t>(3 * i + 1);
  return picture;
}

// A creator whose work picture is the input picture itself: the reference's eyes lie 2 apart, so
// they keep their distance, and centred in a w x w picture they land on the input graph's eyes.
vfr_DirectFeatureVectorCreator IdentityCreator(int32_t width) {
  vfr_DirectFeatureVectorCreator creator;
  creator.refGraphE = Graph({{0, 0, 0}, {2, 0, 0}, {1, 2, 0}});
  creator.eyeDistanceE = 2;
  creator.imageWidthE = width;
  creator.normalizeVectorE = false;
  return creator;
}

egp_SpatialGraph IdentityGraph(int32_t width) {
  const auto h = static_cast<float>(width / 2);
  return Graph({{h - 1, h - 2.0f / 3, 0}, {h + 1, h - 2.0f / 3, 0}, {h, h + 4.0f / 3, 0}});
}

std::vector<float> Values(const ets_FloatVec& vec) { return {vec.begin(), vec.end()}; }

TEST(DirectFeatureVectorCreator, SamplesTheNormalisedFaceLessItsMean) {
  const eim_ByteImage picture = Ramp(4);
  const egp_SpatialGraph graph = IdentityGraph(4);
  vfr_DirectFeatureVectorCreator creator = IdentityCreator(4);
  ets_FloatVec vec;
  EXPECT_EQ(creator.process(picture, graph, vec), 1.0f);
  std::vector<float> expected;
  for (int32_t i = 0; i < 16; ++i) expected.push_back(3.0f * i + 1 - 23.5f);
  EXPECT_EQ(Values(vec), expected);

  // The radial-basis warp over the same landmarks gives the same face.
  creator.normalizeLandmarksE = true;
  ets_FloatVec warped;
  creator.process(picture, graph, warped);
  ASSERT_EQ(warped.size(), 16);
  for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(warped[i], expected[i], 1e-3f) << i;

  creator.normalizeVectorE = true;
  creator.process(picture, graph, vec);
  EXPECT_NEAR(vec * vec, 1.0, 1e-5);

  // Halves: the left two columns row by row, then the right two from the outer edge inwards.
  creator.normalizeLandmarksE = false;
  creator.normalizeVectorE = false;
  creator.separateSymmetricHalvesE = true;
  creator.process(picture, graph, vec);
  std::vector<float> halves;
  for (const int32_t column_pair : {0, 1}) {
    for (int32_t y = 0; y < 4; ++y) {
      for (int32_t k = 0; k < 2; ++k) {
        const int32_t x = column_pair == 0 ? k : 3 - k;
        halves.push_back(expected[y * 4 + x]);
      }
    }
  }
  EXPECT_EQ(Values(vec), halves);
}

TEST(DirectFeatureVectorCreator, SplitsOnlyAnEvenWidthIntoHalves) {
  vfr_DirectFeatureVectorCreator creator;
  creator.refGraphE = Graph({{30, 40, 0}, {70, 40, 0}, {50, 80, 0}});
  creator.separateSymmetricHalvesE = true;
  const eim_ByteImage picture = Ramp(8);
  const egp_SpatialGraph graph = Graph({{2, 3, 0}, {5, 3, 0}, {3.5f, 6, 0}});
  ets_FloatVec vec;
  creator.process(picture, graph, vec);
  EXPECT_EQ(vec.size(), 128 * 128);
  creator.imageWidthE = 127;
  EXPECT_EQ(ErrorOf([&] { creator.process(picture, graph, vec); }),
            std::string(kDirectProcess) + "width of working image (imageWidthE) must be even");
}

TEST(DirectFeatureVectorCreator, AnEvenPictureGivesTheZeroVector) {
  eim_ByteImage grey(16, 16);
  std::fill_n(grey.data(), 256, 90);
  vfr_DirectFeatureVectorCreator creator;
  creator.refGraphE = Graph({{30, 40, 0}, {70, 40, 0}, {50, 80, 0}});
  creator.imageWidthE = 32;
  ets_FloatVec vec;
  creator.process(grey, Graph({{4, 5, 0}, {11, 5, 0}, {7.5f, 12, 0}}), vec);
  ASSERT_EQ(vec.size(), 32 * 32);
  for (const float value : vec) ASSERT_EQ(value, 0.0f);
}

TEST(DirectFeatureVectorCreator, RefusesWhatCannotBeNormalised) {
  const egp_SpatialGraph graph = IdentityGraph(4);
  const eim_ByteImage picture = Ramp(4);
  ets_FloatVec vec;
  vfr_DirectFeatureVectorCreator creator = IdentityCreator(4);
  EXPECT_EQ(ErrorOf([&] { creator.process(eim_FloatImage(), graph, vec); }),
            std::string(kDirectProcess) + "imageA must be eim_ByteImage");

  struct Case {
    const char* name;
    ebs_ObjectRef reference;
    int32_t width;
    const char* error;
  };
  const Case cases[] = {
      {"no graph", ebs_ObjectRef(), 4, "reference graph has no eye nodes"},
      {"one eye", Graph({{0, 0, 0}}), 4, "reference graph has no eye nodes"},
      {"coinciding eyes", Graph({{1, 1, 0}, {1, 1, 0}}), 4, "reference graph's eye nodes coincide"},
      {"no width", Graph({{0, 0, 0}, {2, 0, 0}}), 0, "width of working image is 0"},
  };
  for (const Case& c : cases) {
    creator.refGraphE = c.reference;
    creator.imageWidthE = c.width;
    EXPECT_EQ(ErrorOf([&] { creator.process(picture, graph, vec); }),
              std::string(kDirectProcess) + c.error)
        << c.name;
  }
}

TEST(FeatureVectorCreatorArr, JoinsItsMembersWithALengthWeightedConfidence) {
  const eim_ByteImage picture = Ramp(4);
  const egp_SpatialGraph graph;
  vfr_FeatureVectorCreatorArr arr;
  arr.normalizeVectorE = false;
  arr.arrE.append(FixedCreator({1, 2, 3}, 1.0f));
  arr.arrE.append(FixedCreator({4}, 0.0f));
  ets_FloatVec vec;
  EXPECT_FLOAT_EQ(arr.process(picture, graph, vec), 0.75f);
  EXPECT_EQ(Values(vec), (std::vector<float>{1, 2, 3, 4}));

  arr.weightByConfidenceE = true;
  arr.process(picture, graph, vec);
  EXPECT_EQ(Values(vec), (std::vector<float>{1, 2, 3, 0}));

  arr.normalizeVectorE = true;
  EXPECT_FLOAT_EQ(arr.process(picture, graph, vec), 0.75f);
  const float length = std::sqrt(14.0f);
  EXPECT_EQ(Values(vec), (std::vector<float>{1 / length, 2 / length, 3 / length, 0}));

  const vfr_FeatureVectorCreatorArr empty;
  EXPECT_EQ(empty.process(picture, graph, vec), 0.0f);
  EXPECT_EQ(vec.size(), 0);

  arr.arrE.append(ets_FloatVec());
  EXPECT_EQ(ErrorOf([&] { arr.process(picture, graph, vec); }),
            "ert_Error float vfr_FeatureVectorCreatorArr::process( const eim_Image& imageA, const "
            "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const:\narrE[ 2 ] is 'ets_FloatVec', "
            "no feature-vector creator");
}

TEST(FeatureVectorCreators, MapTheNormalisedVectorLast) {
  const eim_ByteImage picture = Ramp(4);
  const egp_SpatialGraph graph = IdentityGraph(4);
  // (1, 1) . v + 0.5 of the normalised vector.
  ets_FloatAlt sum;
  sum.mat = {{1, 1}};
  sum.vec = {0.5f};

  vfr_FeatureVectorCreatorArr arr;
  arr.arrE.append(FixedCreator({3, 4}, 1.0f));
  arr.vectorMapE = sum;
  ets_FloatVec vec;
  arr.process(picture, graph, vec);
  ASSERT_EQ(vec.size(), 1);
  EXPECT_FLOAT_EQ(vec[0], 0.6f + 0.8f + 0.5f);

  // Without members the map still gets its (empty) input.
  ets_FloatAlt offset;
  offset.mat = ets_FloatMat(0, 1);
  offset.vec = {2.0f};
  vfr_FeatureVectorCreatorArr empty;
  empty.vectorMapE = offset;
  EXPECT_EQ(empty.process(picture, graph, vec), 0.0f);
  EXPECT_EQ(Values(vec), (std::vector<float>{2.0f}));

  // The grey-value creator: a 4 x 4 face, less its mean, normalised, then summed by a 1 x 16 map.
  vfr_DirectFeatureVectorCreator direct = IdentityCreator(4);
  direct.normalizeVectorE = true;
  ets_FloatAlt weights;
  weights.mat = ets_FloatMat(16, 1);
  for (int32_t i = 0; i < 16; ++i) weights.mat[0][i] = static_cast<float>(i);
  weights.vec = {0.0f};
  direct.vectorMapE = weights;
  direct.process(picture, graph, vec);
  ASSERT_EQ(vec.size(), 1);
  double weighted = 0;
  double squares = 0;
  for (int32_t i = 0; i < 16; ++i) {
    const double component = 3.0 * i + 1 - 23.5;  // the ramp less its mean
    weighted += i * component;
    squares += component * component;
  }
  EXPECT_NEAR(vec[0], weighted / std::sqrt(squares), 1e-4);

  direct.vectorMapE = ebs_FloatArr();
  EXPECT_EQ(ErrorOf([&] { direct.process(picture, graph, vec); }),
            std::string(kDirectProcess) + "'ebs_FloatArr' is no vector map");
}

TEST(FeatureVectorCreators, StreamTheirParametersAndAreCreatedById) {
  const vfr_DirectFeatureVectorCreator direct;
  EXPECT_EQ(test_support::TextOf(direct),
            "vfr_DirectFeatureVectorCreator 1.01\n"
            "ref graph =           ebs_ObjectRef to NULL \n"
            "eye distance =        100\n"
            "image width =         128\n"
            "normalize landmarks = false\n"
            "separate symmetric halves = false\n"
            "normalize vector = true\n"
            "vector map =      ebs_ObjectRef to NULL \n");
  const vfr_FeatureVectorCreatorArr arr;
  EXPECT_EQ(test_support::TextOf(arr),
            "vfr_FeatureVectorCreatorArr 1.01\n"
            "arr = ebs_ObjectArr size = 0\n\n"
            "weight by confidence = false\n"
            "normalize vector = true\n"
            "vector map =       ebs_ObjectRef to NULL \n");
  const vfr_DirectFeatureVectorCreator old = test_support::Parse<vfr_DirectFeatureVectorCreator>(
      "vfr_DirectFeatureVectorCreator 1.00\nref graph = ebs_ObjectRef to NULL\n"
      "eye distance = 50\nimage width = 64\nnormalize landmarks = 1\nnormalize vector = 0\n"
      "vector map = ebs_ObjectRef to NULL\n");
  EXPECT_EQ(old.imageWidthE, 64);
  EXPECT_FALSE(old.separateSymmetricHalvesE);
  EXPECT_FALSE(old.normalizeVectorE);
  const vfr_FeatureVectorCreatorArr oldArr = test_support::Parse<vfr_FeatureVectorCreatorArr>(
      "vfr_FeatureVectorCreatorArr 1.00\narr = ebs_ObjectArr size = 0\n"
      "normalize vector = 0\nvector map = ebs_ObjectRef to NULL\n");
  EXPECT_FALSE(oldArr.weightByConfidenceE);
  EXPECT_FALSE(oldArr.normalizeVectorE);

  vfr_DirectFeatureVectorCreator assigned;
  EXPECT_EQ(ErrorOf([&] { assigned = static_cast<const ebs_Object&>(arr); }),
            "ert_Error ebs_Object& vfr_DirectFeatureVectorCreator::operator=( const ebs_Object& "
            "objectA ) : cannot convert class 'vfr_FeatureVectorCreatorArr&' into "
            "'vfr_DirectFeatureVectorCreator&'");

  for (const uint32_t id : {0x00401023u, 0x00401024u}) {
    const std::unique_ptr<ebs_Object> created(vfr_create(id));
    const auto* creator = dynamic_cast<vfr_FeatureVectorCreator*>(created.get());
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->kernelCount(), -1);
  }
}

}  // namespace
}  // namespace pictor
