// The gender features, their modules and the library's registration.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/uv_byte_image.h"
#include "pictor/face_toolkit/epi/common_dcr.h"
#include "pictor/face_toolkit/vcl/classifiers.h"
#include "pictor/face_toolkit/vgc/classifiers.h"
#include "pictor/face_toolkit/vgc/gabor_features.h"
#include "pictor/face_toolkit/vgc/rect_gender_feature.h"
#include "pictor/face_toolkit/vpf/feature.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Answers with its activity, or with the pixel at its window's upper left when `readsPixel`.
class ProbeFeature : public vpf_Feature {
  EBS_CLASS(ProbeFeature, vpf_Feature);

 public:
  ProbeFeature() = default;
  explicit ProbeFeature(float activity) : activityE(activity) {}

  int32_t patchWidth() const override { return sideE; }
  int32_t patchHeight() const override { return sideE; }
  using vpf_Feature::activity;
  float activity(const uint8_t* patch, int32_t, float, float) const override {
    return readsPixelE ? patch[0] : activityE;
  }

  float activityE = 0;
  bool readsPixelE = false;
  int32_t sideE = 4;
};

// Scores a face by the class of its image.
class ImageClassClassifier : public vcl_BinClassifier {
  EBS_CLASS(ImageClassClassifier, vcl_BinClassifier);

 public:
  ImageClassClassifier() = default;
  const char* classTag() const override { return ""; }
  float process(const eim_Image& image, const egp_SpatialGraph&) const override {
    return ebs_cast<eim_SegmLCByteImage>(&image) ? 0.25f : 0.8f;
  }
};

EBS_DEFINE_UNLISTED_CLASS(ProbeFeature);
EBS_DEFINE_UNLISTED_CLASS(ImageClassClassifier);
void ProbeFeature::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::activityE);
  s.copied(&Self::readsPixelE);
  s.copied(&Self::sideE);
}
void ImageClassClassifier::describe(ebs_Schema<Self>&) {}

namespace {

using test_support::Parse;
using test_support::TextOf;

TEST(GenderFeatures, ActivitiesAreSquashedToHalfTanhOfAHundredth) {
  EXPECT_EQ(vgc_squashedActivity(0), 0);
  EXPECT_NEAR(vgc_squashedActivity(100), 0.4621f, 1e-4);
  EXPECT_NEAR(vgc_squashedActivity(-100), -0.4621f, 1e-4);
  EXPECT_NEAR(vgc_squashedActivity(1e6f), 1, 1e-6);
}

// A smooth random picture with a face graph: eyes and mouth.
eim_ByteImage Picture(int32_t width, int32_t height) {
  eim_ByteImage image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      image.row(y)[x] = static_cast<uint8_t>(128 + 60 * std::sin(x * 0.21) * std::cos(y * 0.13) +
                                             40 * std::sin((x + 2 * y) * 0.07));
    }
  }
  return image;
}

egp_SpatialGraph Face(float x, float y, float scale) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {x - 10 * scale, y - 6 * scale, 0});
  graph.appendNode(1, {x + 10 * scale, y - 6 * scale, 0});
  graph.appendNode(2, {x, y + 12 * scale, 0});
  return graph;
}

// The jets of the picture aligned onto the graph in a side x side image, computed here.
egc_APhHomCueArr JetsOf(const eim_ByteImage& image, const egp_SpatialGraph& face,
                        const egp_SpatialGraph& target, int32_t side, const egc_GaborParam& bank,
                        const ege_Cluster2D& points) {
  eim_ByteImage work;
  work.warp(image, egp_alt2D(face, target, ets_RIGID), side, side);
  egc_APhSpcCueImg transform;
  transform.setImage(work, bank);
  egc_APhHomCueArr jets;
  transform.extractCues(points, jets);
  return jets;
}

TEST(GaborGenderFeature, MosaicShowsEachWaveletOverTheGridInItsBlock) {
  vgc_GaborGenderFeature feature;
  feature.featureArrE.append(ProbeFeature(100));
  feature.refGraphE = Face(0, 0, 1);
  const eim_ByteImage image = Picture(160, 120);
  const egp_SpatialGraph face = Face(80, 60, 1.5f);
  EXPECT_NEAR(feature.process(image, face), 0.4621f, 1e-4);

  // The reference graph, centred in 128 x 128 and four times as large; the 4 x 4 grid at 16, 48,
  // 80 and 112.
  egp_SpatialGraph target = Face(0, 0, 4);
  target.translate3D(ets_Float3DVec(64, 64, 0) - target.center());
  ege_Cluster2D grid;
  for (const float y : {16, 48, 80, 112}) {
    for (const float x : {16, 48, 80, 112}) grid.append(ets_Float2DVec(x, y));
  }
  egc_GaborParam bank;
  bank.createKArr(8, 8, 1.4, 0.8333, 4.63, 6.0);
  const egc_APhHomCueArr jets = JetsOf(image, face, target, 128, bank, grid);

  const ebs_ByteArr& mosaic = feature.mosaic();
  ASSERT_EQ(mosaic.size(), 32 * 32);
  int32_t bright = 0;
  for (int32_t i = 0; i < 8; ++i) {
    for (int32_t j = 0; j < 8; ++j) {
      for (int32_t l = 0; l < 4; ++l) {
        for (int32_t k = 0; k < 4; ++k) {
          const float magnitude = jets.jet(k + 4 * l)[i + 8 * j].abs;
          const int32_t expected = static_cast<int32_t>(std::fmin(255, magnitude * 255));
          const int32_t actual = mosaic[(4 * j + l) * 32 + 4 * i + k];
          ASSERT_NEAR(actual, expected, 1) << i << " " << j << " " << k << " " << l;
          bright += actual == 255;
        }
      }
    }
  }
  EXPECT_LT(bright, 32 * 32);
}

TEST(GaborGenderFeature, RefusesLayoutsAndFeaturesThatDoNotFit) {
  vgc_GaborGenderFeature feature;
  feature.refGraphE = Face(0, 0, 1);
  const eim_ByteImage image = Picture(160, 120);
  EXPECT_TOOLKIT_ERROR(feature.process(image, Face(80, 60, 1.5f)), "feature arr is empty");
  ProbeFeature large;
  large.sideE = 33;
  feature.featureArrE.append(large);
  EXPECT_TOOLKIT_ERROR(feature.process(image, Face(80, 60, 1.5f)),
                       "feature of 33 x 33 pixels does not fit the patch of 32 x 32");
  // 4 levels make an 8 x 8 grid, but 8 orientations of 4 rows overrun a patch 16 high.
  vgc_GaborGenderFeature tall = Parse<vgc_GaborGenderFeature>(TextOf(vgc_GaborGenderFeature()));
  tall.levelsE = 4;
  tall.patchHeightE = 16;
  vgc_GaborGenderFeature copy;
  copy = tall;
  EXPECT_TOOLKIT_ERROR(copy.prepare(), "a mosaic of 4 levels and 8 orientations does not fit");
  // The mosaic divides its patch by the counts, so none of them may be 0.
  vgc_GaborGenderFeature flat;
  flat.levelsE = 0;
  EXPECT_TOOLKIT_ERROR(flat.prepare(), "0 levels of 8 orientations are not allowed");
}

TEST(GaborGenderFeature, IsCreatedByIdWithItsDefaults) {
  std::unique_ptr<ebs_Object> object(vgc_create(0x424003));
  const auto& feature = ebs_checkedCast<vgc_GaborGenderFeature>(*object);
  EXPECT_EQ(feature.patchWidthE, 32);
  EXPECT_EQ(feature.levelsE, 8);
  EXPECT_TOOLKIT_ERROR(vgc_create(0x424000),
                       "creation of class 'vgc_NoClass' is disabled or not implemented");
  EXPECT_TOOLKIT_ERROR(vgc_create(0x424006), "'4341766' class is not registred");
  for (uint32_t index = 1; index <= 5; ++index) {
    std::unique_ptr<ebs_Object> created(vgc_create(0x424000 + index));
    EXPECT_EQ(created->classId().id(), 0x424000 + index);
  }
}

// The text of a model of 2 levels, 2 orientations and 3 locations with the given terms.
struct Term {
  int32_t x, y;
  float weight;
};

std::string LogLossText(std::initializer_list<Term> terms, int32_t dimension,
                        int32_t extraWeights = 0) {
  vgc_LogLossGaborFeature feature;
  feature.levelsE = feature.orientationsE = 2;
  feature.featureDimensionE = dimension;
  feature.gaborLocationsE = {{20, 20}, {40, 30}, {30, 45}};
  for (const Term& term : terms) {
    feature.featureIndicesE.append(ets_Int2DVec(term.x, term.y));
    feature.featureWeightsE.append(term.weight);
  }
  for (int32_t i = 0; i < extraWeights; ++i) feature.featureWeightsE.append(1);
  return TextOf(feature);
}

TEST(LogLossGaborFeature, ChecksDimensionAndTermsWhenRead) {
  EXPECT_NO_THROW(Parse<vgc_LogLossGaborFeature>(LogLossText({{11, -1, 1}}, 12)));
  EXPECT_TOOLKIT_ERROR(Parse<vgc_LogLossGaborFeature>(LogLossText({{11, -1, 1}}, 13)),
                       "parameters dimension do not match");
  for (const Term& term : {Term{12, -1, 1}, Term{0, -2, 1}, Term{-1, 0, 1}, Term{0, 12, 1}}) {
    EXPECT_TOOLKIT_ERROR(Parse<vgc_LogLossGaborFeature>(LogLossText({term}, 12)),
                         "featureIndicesE contains invalid index")
        << term.x << " " << term.y;
  }
  EXPECT_TOOLKIT_ERROR(Parse<vgc_LogLossGaborFeature>(LogLossText({{1, -1, 1}}, 12, 1)),
                       "featureIndicesE.size() != featureWeightsE.size()");
}

// A model over no wavelets is empty but sound: it prepares and scores 0, and only its dimension
// is checked against the data.
TEST(LogLossGaborFeature, TakesZeroLevelsOrOrientations) {
  struct Case {
    int32_t levels, orientations, dimension;
    const char* error;
  };
  for (const Case& c : {Case{0, 8, 0, nullptr}, Case{8, 0, 0, nullptr},
                        Case{0, 8, 5, "parameters dimension do not match"},
                        Case{-1, 8, 0, "-1 levels of 8 orientations are not allowed"},
                        Case{65, 64, 0, "65 levels of 64 orientations are not allowed"}}) {
    vgc_LogLossGaborFeature feature;
    feature.levelsE = c.levels;
    feature.orientationsE = c.orientations;
    feature.featureDimensionE = c.dimension;
    feature.gaborLocationsE = {{20, 20}, {40, 30}, {30, 45}};
    feature.workSizeE = 64;
    feature.refGraphE = Face(32, 30, 1);
    if (c.error != nullptr) {
      EXPECT_TOOLKIT_ERROR(Parse<vgc_LogLossGaborFeature>(TextOf(feature)), c.error)
          << c.levels << " " << c.orientations;
      continue;
    }
    const vgc_LogLossGaborFeature read = Parse<vgc_LogLossGaborFeature>(TextOf(feature));
    EXPECT_EQ(read.process(Picture(160, 120), Face(70, 50, 1.3f)), 0.0f)
        << c.levels << " " << c.orientations;
  }
}

TEST(LogLossGaborFeature, SumsWeightedMagnitudesAndTheirProducts) {
  vgc_LogLossGaborFeature feature =
      Parse<vgc_LogLossGaborFeature>(LogLossText({{0, -1, 2}, {5, 10, -1}}, 12));
  feature.workSizeE = 64;
  feature.refGraphE = Face(32, 30, 1);
  const eim_ByteImage image = Picture(160, 120);
  const egp_SpatialGraph face = Face(70, 50, 1.3f);
  egc_GaborParam bank;
  bank.createKArr(2, 2, 1.4, 0.8333, 4.63, 6.0);
  const egc_APhHomCueArr jets =
      JetsOf(image, face, feature.refGraphE, 64, bank, feature.gaborLocationsE);
  // Magnitude q is coefficient q % 4 of location q / 4.
  const float mag0 = jets.jet(0)[0].abs;
  const float mag5 = jets.jet(1)[1].abs;
  const float mag10 = jets.jet(2)[2].abs;
  EXPECT_FLOAT_EQ(feature.process(image, face), 0.1f * (mag0 * 2 - mag5 * mag10));
  EXPECT_NE(mag0, 0);
}

// A reference frame of 28 x 28 with its landmarks, and a picture whose pixel at (x, y) is planted.
egp_SpatialGraph Frame() { return Face(14, 14, 1); }

TEST(RectGenderFeature, ScoresTheUprightWindowOfTheFace) {
  vgc_RectGenderFeature feature;
  ProbeFeature probe;
  probe.readsPixelE = true;
  feature.featureArrE.append(probe);
  feature.refGraphE = Frame();

  struct Case {
    const char* name;
    float angle;  // of the face, radians
    float scale;
  };
  for (const Case& c : {Case{"as the frame", 0, 1}, Case{"turned", 0.4f, 1.02f},
                        Case{"turned back", -0.3f, 1.02f}, Case{"twice as large", 0, 2}}) {
    // The face's frame centred at (70, 50): its upright window's corner at (70, 50) - 14 scale.
    egp_SpatialGraph face = Frame();
    face.translate3D(ets_Float3DVec(-14, -14, 0));
    face.scale(c.scale, ets_Float3DVec(), face);
    face.rotateXY(c.angle, ets_Float3DVec(), face);
    face.translate3D(ets_Float3DVec(70, 50, 0));
    eim_ByteImage image(160, 120);
    image.fill(10);
    const int32_t corner = static_cast<int32_t>(std::lround(14 * c.scale));
    for (int32_t y = 50 - corner - 2; y < 50 - corner + 4; ++y) {
      for (int32_t x = 70 - corner - 2; x < 70 - corner + 4; ++x) image.row(y)[x] = 77;
    }
    EXPECT_NEAR(feature.process(image, face), vgc_squashedActivity(77), 1e-5) << c.name;
  }

  egp_SpatialGraph small = Frame();
  small.scale(0.8f, ets_Float3DVec(), small);
  small.translate3D(ets_Float3DVec(50, 40, 0));
  EXPECT_EQ(feature.process(eim_ByteImage(160, 120), small), 0);

  // A window beyond the picture has no score.
  egp_SpatialGraph outside = Frame();
  outside.translate3D(ets_Float3DVec(150, 40, 0));
  EXPECT_EQ(feature.process(eim_ByteImage(160, 120), outside), 0);

  // A window in the picture needs a feature that fits it.
  egp_SpatialGraph inside = Frame();
  inside.translate3D(ets_Float3DVec(50, 40, 0));
  ProbeFeature large;
  large.sideE = 29;
  feature.featureArrE[0] = large;
  EXPECT_TOOLKIT_ERROR(feature.process(eim_ByteImage(160, 120), inside),
                       "feature of 29 x 29 pixels does not fit the window of 28 x 28");
  feature.featureArrE.size(0);
  EXPECT_TOOLKIT_ERROR(feature.process(eim_ByteImage(160, 120), inside), "feature arr is empty");
}

TEST(RectGenderFeature, CutOutIsEqualisedAndOlderDataLacksIt) {
  vgc_RectGenderFeature feature;
  ProbeFeature probe;
  probe.readsPixelE = true;
  feature.featureArrE.append(probe);
  feature.refGraphE = Frame();
  feature.useSubimageE = true;
  egp_SpatialGraph face = Frame();
  face.translate3D(ets_Float3DVec(40, 30, 0));
  eim_ByteImage image(160, 120);
  for (int32_t y = 0; y < 120; ++y) {
    for (int32_t x = 0; x < 160; ++x) image.row(y)[x] = static_cast<uint8_t>(200 - x);
  }
  // The picture brightens to the left, so the window's left edge is stretched towards white.
  const float score = feature.process(image, face);
  EXPECT_GT(score, vgc_squashedActivity(200));
  EXPECT_LE(score, vgc_squashedActivity(255));
  feature.useSubimageE = false;
  EXPECT_NEAR(feature.process(image, face), vgc_squashedActivity(200 - 40), 1e-5);

  feature.featureArrE.size(0);
  feature.useSubimageE = true;
  std::string text = TextOf(feature);
  EXPECT_TRUE(Parse<vgc_RectGenderFeature>(text).useSubimageE);
  text.replace(text.find("1.01"), 4, "1.00");
  text.erase(text.find("use subimage"));
  EXPECT_FALSE(Parse<vgc_RectGenderFeature>(text).useSubimageE);
}

epi_CommonDCR FaceCarrier() {
  epi_CommonDCR carrier;
  carrier.set(epi_MAIN_BYTE_IMAGE).share(ert_make<eim_ByteImage>(Picture(160, 120)));
  carrier.set(epi_MAIN_SPATIAL_GRAPH).share(ert_make<egp_SpatialGraph>(Face(80, 60, 1)));
  carrier.approved(true);
  return carrier;
}

float ClassValue(const epi_CommonDCR& carrier, int32_t id) {
  return ebs_checkedCast<ebs_ObjectSet>(carrier.item(epi_CLASS_INFO))
      .object<ebs_FloatObj>(id)
      .value();
}

// A rectangle feature that scores exactly `score`, on any face as large as its frame.
vgc_RectGenderFeature Scoring(float score) {
  vgc_RectGenderFeature feature;
  feature.featureArrE.append(ProbeFeature(200 * std::atanh(score)));
  feature.refGraphE = Face(14, 14, 1);
  return feature;
}

TEST(GenderClassifier, AveragesWeightedFeatureScores) {
  vgc_Classifier classifier;
  classifier.genderFeatureArrE.append(Scoring(0.6f));
  classifier.genderFeatureArrE.append(Scoring(-0.2f));
  classifier.genderFeatureArrE.append(ebs_FloatObj(5));  // counts nothing
  classifier.weightArrE = ebs_FloatArr{3, 1, 0};

  // Built by assignment, never read: the weights are those of the copy.
  vgc_Classifier copied;
  copied = classifier;
  epi_CommonDCR carrier = FaceCarrier();
  carrier >> copied >> carrier;
  EXPECT_NEAR(ClassValue(carrier, 1), 0.3f, 1e-5);  // s = (1.8 - 0.2) / 4
  EXPECT_NEAR(ClassValue(carrier, 2), 0.7f, 1e-5);

  // Read without weights: 1 / n each; and run so.
  vgc_Classifier stored;
  stored.genderFeatureArrE.append(vgc_RectGenderFeature());
  stored.genderFeatureArrE.append(vgc_GaborGenderFeature());
  const std::string text = TextOf(stored);
  EXPECT_NE(text.find("vgc_Classifier version = 1.00"), std::string::npos) << text;
  for (const auto& read :
       {Parse<vgc_Classifier>(text), Parse<vgc_Classifier>(test_support::BinaryOf(stored))}) {
    ASSERT_EQ(read.weightArrE.size(), 2);
    EXPECT_EQ(read.weightArrE[0], 0.5f);
    EXPECT_EQ(read.weightArrE[1], 0.5f);
  }
  vgc_Classifier plain;
  plain.genderFeatureArrE.append(Scoring(0.6f));
  plain.genderFeatureArrE.append(Scoring(-0.2f));
  epi_CommonDCR second = FaceCarrier();
  second >> plain >> second;
  EXPECT_NEAR(ClassValue(second, 2), (0.2f + 1) / 2, 1e-5);  // s = (0.6 - 0.2) / 2

  vgc_Classifier sure;
  sure.genderFeatureArrE.append(Scoring(1));
  sure.genderFeatureArrE[0].object<vgc_RectGenderFeature>().featureArrE[0] = ProbeFeature(1e6f);
  epi_CommonDCR third = FaceCarrier();
  third >> sure >> third;
  EXPECT_EQ(ClassValue(third, 1), 0);
  EXPECT_EQ(ClassValue(third, 2), 1);

  epi_CommonDCR bare;
  bare.set(epi_MAIN_BYTE_IMAGE).share(ert_make<eim_ByteImage>(8, 8));
  bare.approved(true);
  EXPECT_TOOLKIT_ERROR(plain.in(bare), "Graph missing!");
  EXPECT_FALSE(bare.contains(epi_CLASS_INFO));
}

TEST(GenderVclClassifier, GivesTheScoreToClassOneUnlessSwapped) {
  vgc_VclClassifier module;
  EXPECT_TOOLKIT_ERROR(module.in(FaceCarrier()), "detector is missing");
  module.binClassifierE = ebs_FloatObj(1);
  EXPECT_TOOLKIT_ERROR(module.in(FaceCarrier()),
                       "incorrect classifier attached (ebs_FloatObj); must be vcl_BinClassifier");
  module.binClassifierE = ImageClassClassifier();
  epi_CommonDCR carrier = FaceCarrier();
  carrier >> module >> carrier;
  EXPECT_FLOAT_EQ(ClassValue(carrier, 1), 0.8f);
  EXPECT_FLOAT_EQ(ClassValue(carrier, 2), 0.2f);

  module.classTypeE = 2;
  module.passColorImageE = true;  // no chroma: the byte image
  carrier >> module >> carrier;
  EXPECT_FLOAT_EQ(ClassValue(carrier, 1), 0.2f);
  EXPECT_FLOAT_EQ(ClassValue(carrier, 2), 0.8f);

  carrier.set(epi_MAIN_UV_IMAGE).share(ert_make<eim_UVByteImage>(80, 60));
  carrier >> module >> carrier;
  EXPECT_FLOAT_EQ(ClassValue(carrier, 1), 0.75f);

  epi_CommonDCR graphless;
  graphless.set(epi_MAIN_BYTE_IMAGE).share(ert_make<eim_ByteImage>(8, 8));
  graphless.approved(true);
  EXPECT_TOOLKIT_ERROR(module.in(graphless), "epi_MAIN_SPATIAL_GRAPH missing in dcr");
}

}  // namespace
}  // namespace pictor
