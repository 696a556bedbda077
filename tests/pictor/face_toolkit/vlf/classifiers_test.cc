// The local-feature classifiers: the scan of offsets and its discounts, the choice of feature,
// the class values, the old stored forms, and two drawn kinds of face told apart through a module.
#include "pictor/face_toolkit/vlf/classifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/epi/common_dcr.h"
#include "pictor/face_toolkit/vcl/modules.h"
#include "pictor/face_toolkit/vde/image_trafos.h"
#include "pictor/face_toolkit/vlf/feature.h"
#include "pictor/face_toolkit/vlf/patch_image_trafo.h"
#include "pictor/face_toolkit/vop/scalar_maps.h"
#include "pictor/face_toolkit/vop/scalar_operators.h"
#include "pictor/face_toolkit/vop/vector_maps.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Answers by the pixel at its window's top left: a code planted in the picture.
class PlantedFeature : public vlf_Feature {
  EBS_CLASS(PlantedFeature, vlf_Feature);

 public:
  struct Answer {
    int32_t status;
    uint32_t stage;
    float confidence;
  };

  PlantedFeature() = default;

  int32_t activeStages() const override { return activeE; }
  int32_t patchWidth() const override { return sideE; }
  int32_t patchHeight() const override { return sideE; }
  float activity(const vlf_Patch&) const override { return 0; }
  int32_t process(const vlf_Patch& patch, vlf_Opinion& opinion) const override {
    const auto found = answersE.find(patch.pixelE[0]);
    const Answer answer = found == answersE.end() ? Answer{vlf_kRejected, 0, 0} : found->second;
    EXPECT_EQ(opinion.statusE, vlf_kRejected);  // a fresh opinion every time
    EXPECT_EQ(opinion.confidenceE, 0);
    opinion.statusE = answer.status;
    opinion.stageE = answer.stage;
    opinion.confidenceE = answer.confidence;
    return answer.status;
  }
  void roll(float) override {}
  void mirror(float) override {}

  std::map<uint8_t, Answer> answersE;
  int32_t activeE = 5;
  int32_t sideE = 2;
};

// Accepts a window whose left half is brighter than its right (with sign -1: darker), with the
// difference of the halves' means over 64 as confidence; rejects the others at once.
class ContrastFeature : public vlf_Feature {
  EBS_CLASS(ContrastFeature, vlf_Feature);

 public:
  ContrastFeature() = default;

  int32_t activeStages() const override { return 1; }
  int32_t patchWidth() const override { return 16; }
  int32_t patchHeight() const override { return 16; }
  float activity(const vlf_Patch& patch) const override {
    const float left = static_cast<float>(patch.boxSum(0, 0, 8, 16));
    const float right = static_cast<float>(patch.boxSum(8, 0, 8, 16));
    return signE * (left - right) / 128 / 64;
  }
  int32_t process(const vlf_Patch& patch, vlf_Opinion& opinion) const override {
    const float margin = activity(patch);
    opinion.stagesE = 1;
    if (margin <= 0) return opinion.statusE = vlf_kRejected;
    opinion.stageE = 1;
    opinion.confidenceE = margin;
    return opinion.statusE = vlf_kPassed;
  }
  void roll(float) override {}
  void mirror(float) override {}

  float signE = 1;
};

// Copies the top left of the picture, at the output's size or at its own when it has one.
class CropTrafo : public vde_ImageTrafo {
  EBS_CLASS(CropTrafo, vde_ImageTrafo);

 public:
  CropTrafo() = default;

  using vde_ImageTrafo::process;
  void process(const eim_Image& in, const egp_SpatialGraph&, eim_Image& out) const override {
    const auto& source = ebs_checkedCast<eim_ByteImage>(in);
    auto& target = ebs_checkedCast<eim_ByteImage>(out);
    if (sideE > 0) target.size(sideE, sideE);
    for (int32_t y = 0; y < target.height(); ++y) {
      for (int32_t x = 0; x < target.width(); ++x) target.row(y)[x] = source.row(y)[x];
    }
  }

  int32_t sideE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(PlantedFeature);
EBS_DEFINE_UNLISTED_CLASS(ContrastFeature);
EBS_DEFINE_UNLISTED_CLASS(CropTrafo);
void PlantedFeature::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::answersE);
  s.copied(&Self::activeE);
  s.copied(&Self::sideE);
}
void ContrastFeature::describe(ebs_Schema<Self>& s) { s.copied(&Self::signE); }
void CropTrafo::describe(ebs_Schema<Self>& s) { s.copied(&Self::sideE); }

namespace {

using test_support::Parse;
using test_support::TextOf;

// A 10 x 10 picture with codes at the given places.
eim_ByteImage Planted(std::initializer_list<std::pair<int32_t, uint8_t>> codes) {
  eim_ByteImage image(10, 10);
  image.fill(0);
  for (const auto& [place, code] : codes) image.data()[place % 10 + place / 10 * 10] = code;
  return image;
}

int32_t At(int32_t x, int32_t y) { return x + 10 * y; }

template <class Classifier>
Classifier Scanning(int32_t border, float stageBase) {
  Classifier classifier;
  classifier.patchSizeE = vlf_PatchSize(4, 4);
  classifier.borderE = border;
  classifier.patchTrafoE = CropTrafo();
  classifier.stageBaseE = stageBase;
  return classifier;
}

PlantedFeature Answering(
    std::initializer_list<std::pair<const uint8_t, PlantedFeature::Answer>> answers) {
  PlantedFeature feature;
  feature.answersE = answers;
  return feature;
}

const egp_SpatialGraph kGraph;

TEST(LocalClassifierScan, AveragesDiscountedContributionsOverEveryOffset) {
  // Accepted with 3; rejected after 2 of 5 stages with 0.8, which counts 0.8 * 0.5^3 = 0.1;
  // rejected after all 5 with 0.4, which counts whole.
  const PlantedFeature feature = Answering({{1, {vlf_kAccepted, 5, 3}},
                                            {2, {vlf_kRejected, 2, 0.8f}},
                                            {3, {vlf_kRejected, 5, 0.4f}},
                                            {4, {vlf_kPassed, 5, 1}}});
  struct Case {
    int32_t border;
    float stageBase;
    eim_ByteImage image;
    float expected;
  };
  const Case cases[] = {
      {0, 0.5f, Planted({{At(0, 0), 1}}), 3},
      {0, 0.5f, Planted({{At(0, 0), 2}}), 0.1f},
      {0, 0, Planted({{At(0, 0), 2}}), 0},
      {0, 0, Planted({{At(0, 0), 3}}), 0.4f},  // no stage missing: 0^0 = 1
      // Border 1: offsets (j, i) in 0..2; the mean of 9.
      {1, 0.5f, Planted({{At(0, 0), 1}, {At(2, 0), 2}, {At(1, 2), 4}, {At(2, 2), 3}}),
       (3 + 0.1f + 1 + 0.4f) / 9},
      // Offsets beyond the border are never visited.
      {1, 0.5f, Planted({{At(3, 0), 1}, {At(0, 3), 1}}), 0},
  };
  for (const Case& c : cases) {
    vlf_BinClassifier classifier = Scanning<vlf_BinClassifier>(c.border, c.stageBase);
    classifier.featureE = feature;
    EXPECT_FLOAT_EQ(classifier.process(c.image, kGraph), c.expected)
        << c.border << " " << c.stageBase;
  }
}

TEST(LocalClassifierScan, RefusesWhatItCannotScan) {
  vlf_BinClassifier classifier = Scanning<vlf_BinClassifier>(1, 0.5f);
  const eim_ByteImage image = Planted({});
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph), "feature missing");
  classifier.featureE = PlantedFeature();
  EXPECT_TOOLKIT_ERROR(classifier.process(eim_FloatImage(), kGraph),
                       "imageA must be eim_ByteImage");
  classifier.featureE = vop_LinSclMap();
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph), "invalid feature");

  PlantedFeature wide;
  wide.sideE = 5;
  classifier.featureE = wide;
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph),
                       "feature of 5 x 5 pixels does not fit the patch of 4 x 4");

  classifier.featureE = PlantedFeature();
  CropTrafo small;
  small.sideE = 5;  // patch and border need 6 x 6
  classifier.patchTrafoE = small;
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph),
                       "patch trafo gives 5 x 5 pixels; patch and border need 6 x 6");
  classifier.patchTrafoE = vop_LinSclMap();
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph), "invalid patch trafo");
  classifier.patchTrafoE.release();
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph), "patch trafo missing");
}

TEST(BinClassifier, SwitchPicksTheFeatureAndTheOperatorMapsTheMean) {
  vlf_BinClassifier classifier = Scanning<vlf_BinClassifier>(0, 0.5f);
  ebs_ObjectArr features;
  features.append(Answering({{7, {vlf_kAccepted, 5, 1}}}));
  features.append(Answering({{7, {vlf_kAccepted, 5, 2}}}));
  classifier.featureE = features;
  vcl_BinSwitch choice;
  choice.processorE = vcl_BinSwitch();  // answers 1 or 0 through its own processor
  classifier.featureSwitchE = choice;
  const eim_ByteImage image = Planted({{At(0, 0), 7}});
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph), "processor is missing");

  // A switch that always says 1: a bin switch over a classifier whose score meets its decision.
  vcl_BinSwitch one;
  vlf_BinClassifier constant = Scanning<vlf_BinClassifier>(0, 0.5f);
  constant.featureE = Answering({{7, {vlf_kAccepted, 5, 1}}});
  one.processorE = constant;
  one.decisionE = 1;
  classifier.featureSwitchE = one;
  EXPECT_EQ(classifier.process(image, kGraph), 2);
  classifier.confOperatorE = vop_LogitSclOp(1, 0, 0, 1);
  EXPECT_FLOAT_EQ(classifier.process(image, kGraph), 1 / (1 + std::exp(-2.0f)));

  one.decisionE = 1.5f;  // the constant's score of 1 misses it: element 0
  classifier.featureSwitchE = one;
  EXPECT_FLOAT_EQ(classifier.process(image, kGraph), 1 / (1 + std::exp(-1.0f)));

  features.size(0);
  classifier.featureE = features;
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph), "index 0 out of range");
  classifier.featureE = PlantedFeature();
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph),
                       "invalid feature (ebs_ObjectCollection required when switchE is defined)");
  classifier.featureSwitchE = vop_LinSclMap();
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph), "invalid switch vop_LinSclMap");
}

TEST(BinSymClassifier, SubtractsTheNegativeFeature) {
  vlf_BinSymClassifier classifier = Scanning<vlf_BinSymClassifier>(0, 0.5f);
  const eim_ByteImage image = Planted({{At(0, 0), 9}});
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph), "positive feature missing");
  classifier.posFeatureE = Answering({{9, {vlf_kAccepted, 5, 3}}});
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph), "negative feature missing");
  classifier.negFeatureE = vop_LinSclMap();
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph), "invalid negative feature");
  PlantedFeature negative = Answering({{9, {vlf_kRejected, 2, 0.8f}}});
  negative.activeE = 4;
  classifier.negFeatureE = negative;
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph), "active stages mismatch");
  negative.activeE = 5;
  classifier.negFeatureE = negative;
  EXPECT_FLOAT_EQ(classifier.process(image, kGraph), 3 - 0.1f);
}

TEST(MultiClassifier, SquashesEachOutputAndReportsTheFirstLargest) {
  vlf_MultiClassifier classifier = Scanning<vlf_MultiClassifier>(0, 0.5f);
  ebs_ObjectArr features;
  for (const float confidence : {1.0f, 3.0f, 3.0f}) {
    features.append(Answering({{5, {vlf_kAccepted, 5, confidence}}}));
  }
  classifier.featureArrE = features;
  classifier.confFactorE = 2;
  classifier.confOffsetE = -1;
  classifier.tagListE.append("a");
  classifier.tagListE.append("b");
  const eim_ByteImage image = Planted({{At(0, 0), 5}});
  ebs_FloatArr values;
  int32_t winner = -1;
  float value = -7;
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph, values, &winner, &value),
                       "number of tags mismatch");
  classifier.tagListE.append("c");
  const float largest = classifier.process(image, kGraph, values, &winner, &value);
  ASSERT_EQ(values.size(), 3);
  EXPECT_FLOAT_EQ(values[0], std::tanh(0.5f));
  EXPECT_FLOAT_EQ(values[1], std::tanh(2.5f));
  EXPECT_EQ(winner, 1);
  EXPECT_EQ(value, -7);  // no class val map
  EXPECT_EQ(largest, values[1]);
  EXPECT_EQ(classifier.numberOfClasses(), 3);
  EXPECT_STREQ(classifier.classTag(2), "c");
  EXPECT_EQ(classifier.classTag(3), nullptr);

  // A vector map that keeps two of the three outputs; maps for the winning value and confidence.
  vop_SubVecMap lastTwo;
  lastTwo.offsE = 1;
  lastTwo.sizeE = 2;
  classifier.vectorMapE = lastTwo;
  classifier.tagListE.clear();
  classifier.tagListE.append("b");
  classifier.tagListE.append("c");
  vop_LinSclMap sum;
  sum.vecE.append(1);
  sum.vecE.append(1);
  classifier.classValMapE = sum;
  vop_LinSclMap constant;
  constant.vecE = sum.vecE;
  constant.offsE = 10;
  classifier.confMapE = constant;
  EXPECT_FLOAT_EQ(classifier.process(image, kGraph, values, &winner, &value),
                  2 * std::tanh(2.5f) + 10);
  EXPECT_EQ(winner, 0);
  EXPECT_FLOAT_EQ(value, 2 * std::tanh(2.5f));
  // The conf map answers only a caller that asks for the winning value.
  EXPECT_FLOAT_EQ(classifier.process(image, kGraph, values, nullptr, nullptr), std::tanh(2.5f));

  features.append(vop_LinSclMap());
  classifier.featureArrE = features;
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph, values, nullptr, nullptr),
                       "invalid feature");
  features.size(0);
  classifier.featureArrE = features;
  EXPECT_TOOLKIT_ERROR(classifier.process(image, kGraph, values, nullptr, nullptr),
                       "no features available");
}

// Replaces a labelled line of a text with other lines.
std::string Replaced(std::string text, const std::string& label, const std::string& lines) {
  const size_t start = text.find(label);
  const size_t end = text.find('\n', start);
  return text.replace(start, end + 1 - start, lines);
}

TEST(BinClassifier, ReadsTheFirstFormWithGraphAndLogisticFactors) {
  vlf_BinClassifier current;
  current.tagE = "beard";
  current.borderE = 2;
  std::string text = TextOf(current);
  ASSERT_NE(text.find("vlf_BinClassifier 1.02\n"), std::string::npos) << text;
  text.replace(text.find("1.02"), 4, "1.00");
  text = Replaced(
      text, "patch trafo =", "ref graph = " + TextOf(egp_SpatialGraph()) + "ref distance = 24\n");
  text = Replaced(text, "conf operator =", "conf factor = 2\nconf offset = 0.5\n");
  text = Replaced(text, "feature switch =", "");
  SCOPED_TRACE(text);
  const auto old = Parse<vlf_BinClassifier>(text);
  EXPECT_EQ(old.tagE, "beard");
  EXPECT_EQ(old.borderE, 2);
  const auto& trafo = old.patchTrafoE.object<vlf_PatchImageTrafo>();
  EXPECT_EQ(trafo.refDistanceE.valueE, 24);
  EXPECT_EQ(trafo.refDistanceE.id1E, 0);
  EXPECT_EQ(trafo.refDistanceE.id2E, 1);
  EXPECT_NE(trafo.refGraphE.as<egp_SpatialGraph>(), nullptr);
  const auto& logit = old.confOperatorE.object<vop_LogitSclOp>();
  EXPECT_EQ(logit.factorE, 2);
  EXPECT_EQ(logit.offsetE, -0.5f);
  EXPECT_EQ(logit.minOutE, 0);
  EXPECT_EQ(logit.maxOutE, 1);

  // The symmetric classifier keeps the offset as stored.
  vlf_BinSymClassifier sym;
  std::string symText = TextOf(sym);
  symText.replace(symText.find("1.01"), 4, "1.00");
  symText = Replaced(symText, "patch trafo =", "ref graph = NULL\nref distance = 24\n");
  symText = Replaced(symText, "conf operator =", "conf factor = 2\nconf offset = 0.5\n");
  EXPECT_EQ(Parse<vlf_BinSymClassifier>(symText).confOperatorE.object<vop_LogitSclOp>().offsetE,
            0.5f);
}

TEST(BinClassifier, FeatureSwitchIsOptionalInTextAndAbsentFromOlderBinary) {
  vlf_BinClassifier classifier;
  classifier.featureSwitchE = vcl_BinSwitch();
  classifier.stageBaseE = 0.25f;
  const std::string text = TextOf(classifier);
  EXPECT_NE(Parse<vlf_BinClassifier>(text).featureSwitchE.as<vcl_BinSwitch>(), nullptr);
  const size_t start = text.find("feature switch =");
  const std::string cut = text.substr(0, start) + text.substr(text.find("patch trafo =", start));
  const auto without = Parse<vlf_BinClassifier>(cut);
  EXPECT_TRUE(without.featureSwitchE.empty());
  EXPECT_EQ(without.stageBaseE, 0.25f);
  const auto binary = Parse<vlf_BinClassifier>(test_support::BinaryOf(classifier));
  EXPECT_NE(binary.featureSwitchE.as<vcl_BinSwitch>(), nullptr);
}

// Eyes at (x - 10, y) and (x + 10, y).
egp_SpatialGraph EyeGraph(int32_t x, int32_t y) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {static_cast<float>(x - 10), static_cast<float>(y), 0});
  graph.appendNode(1, {static_cast<float>(x + 10), static_cast<float>(y), 0});
  return graph;
}

// A face whose eyes are at (x - 10, y) and (x + 10, y); its left half drawn bright or dark.
eim_ByteImage DrawnFace(bool leftBright, int32_t x, int32_t y) {
  eim_ByteImage image(120, 90);
  for (int32_t row = 0; row < image.height(); ++row) {
    for (int32_t column = 0; column < image.width(); ++column) {
      const bool left = column < x;
      const bool inFace = std::abs(column - x) < 20 && std::abs(row - y) < 20;
      image.row(row)[column] = !inFace ? 90 : left == leftBright ? 200 : 40;
    }
  }
  return image;
}

TEST(BinClassifier, TellsTwoDrawnKindsOfFaceApartThroughItsModule) {
  vlf_PatchImageTrafo trafo;
  trafo.refGraphE = EyeGraph(0, 0);
  trafo.refDistanceE.set(0, 1, 10);
  trafo.depthFitE = false;
  vlf_BinClassifier classifier;
  classifier.tagE = "left-lit";
  classifier.patchSizeE = vlf_PatchSize(16, 16);
  classifier.borderE = 2;
  classifier.patchTrafoE = trafo;
  classifier.featureE = ContrastFeature();
  classifier.stageBaseE = 0.5f;
  classifier.confOperatorE = vop_LogitSclOp(10, -3, 0, 1);
  vcl_BinClassifierModule module;
  module.classifierE = classifier;

  const auto score = [&](bool leftBright, int32_t x, int32_t y) {
    epi_CommonDCR carrier;
    carrier.set(epi_MAIN_BYTE_IMAGE).share(ert_make<eim_ByteImage>(DrawnFace(leftBright, x, y)));
    carrier.set(epi_MAIN_SPATIAL_GRAPH).share(ert_make<egp_SpatialGraph>(EyeGraph(x, y)));
    carrier.approved(true);
    carrier >> module >> carrier;
    EXPECT_EQ(ebs_checkedCast<ebs_ObjectSSet>(carrier.item(epi_ATTRIBUTES)).toFloat("left-lit"),
              carrier.confidence());
    return carrier.confidence();
  };
  for (const auto& [x, y] : {std::pair(40, 30), std::pair(70, 50), std::pair(60, 45)}) {
    EXPECT_GT(score(true, x, y), 0.9f) << x << " " << y;
    EXPECT_LT(score(false, x, y), 0.1f) << x << " " << y;
  }
}

TEST(MultiClassifier, TellsTwoDrawnKindsOfFaceApartThroughItsModule) {
  vlf_PatchImageTrafo trafo;
  trafo.refGraphE = EyeGraph(0, 0);
  trafo.refDistanceE.set(0, 1, 10);
  trafo.depthFitE = false;
  vlf_MultiClassifier classifier;
  classifier.patchSizeE = vlf_PatchSize(16, 16);
  classifier.borderE = 2;
  classifier.patchTrafoE = trafo;
  ebs_ObjectArr features;
  for (const float sign : {1.0f, -1.0f}) {
    ContrastFeature feature;
    feature.signE = sign;
    features.append(feature);
  }
  classifier.featureArrE = features;
  classifier.confFactorE = 10;
  classifier.tagListE.append("left-lit");
  classifier.tagListE.append("right-lit");
  vcl_MultiClassifierModule module;
  module.classifierE = classifier;
  ebs_IntAssoc types;
  types.add("left-lit", 1);
  types.add("right-lit", 2);
  module.classTypeAssocE = types;

  for (const auto& [x, y] : {std::pair(40, 30), std::pair(70, 50), std::pair(60, 45)}) {
    for (const bool leftBright : {true, false}) {
      SCOPED_TRACE(testing::Message() << x << " " << y << " " << leftBright);
      epi_CommonDCR carrier;
      carrier.set(epi_MAIN_BYTE_IMAGE).share(ert_make<eim_ByteImage>(DrawnFace(leftBright, x, y)));
      carrier.set(epi_MAIN_SPATIAL_GRAPH).share(ert_make<egp_SpatialGraph>(EyeGraph(x, y)));
      carrier.approved(true);
      carrier >> module >> carrier;
      const int32_t winner = leftBright ? 1 : 2;
      const int32_t loser = 3 - winner;
      EXPECT_EQ(ebs_checkedCast<ebs_IntObj>(carrier.item(epi_CLASS_TYPE)).value(), winner);
      const auto& info = ebs_checkedCast<ebs_ObjectSet>(carrier.item(epi_CLASS_INFO));
      // The other feature rejects every offset: tanh(0) for its class.
      EXPECT_EQ(info.object<ebs_FloatObj>(loser).value(), 0);
      EXPECT_GT(info.object<ebs_FloatObj>(winner).value(), 0.9f);
      EXPECT_EQ(carrier.confidence(), info.object<ebs_FloatObj>(winner).value());
    }
  }
}

}  // namespace
}  // namespace pictor
