#include "vocalis/morphology/grad_boost/model.h"

#include <gmock/gmock.h>

#include <cmath>

#include "tests/support/damage/damage.h"
#include "tests/support/engine_log/native_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/morphology/model_suite_writer.h"
#include "vocalis/morphology/grad_boost/model_suite.h"

namespace grad_boost {
namespace {

using speech::fenra::NativeLogCapture;
using test_support::ModelContents;
using testing::HasSubstr;

// A suite read from its bytes, which it may borrow and so keeps.
struct LoadedSuite {
  explicit LoadedSuite(const std::string& bytes) : file(test_support::OpenBytes(bytes)) {
    loaded = suite.Load(*file);
  }
  uint32_t Feature(const std::string& text) const {
    uint32_t id = 0;
    EXPECT_TRUE(suite.feature_ids().Find(text, &id)) << text;
    return id;
  }
  const GradBoostModel& model(const std::string& name) const { return *suite.models().at(name); }

  std::unique_ptr<speech::tts::FileResource> file;
  ModelSuite suite;
  bool loaded;
};

const ModelContents kCase = {
    "case",
    {"nom", "gen", "dat"},
    {0.5f, -0.25f, 0.0f},
    {{"a", {1.0f, 2.0f, -1.0f}}, {"b", {0.0f, -3.5f, 2.25f}}, {"c", {0.125f, 0.0f, 0.0f}}},
};

TEST(GradBoostModel, KLabelProbabilitiesAreTheSoftmaxOfBiasAndWeightedFeatures) {
  const LoadedSuite loaded(test_support::ModelSuiteBytes({kCase}, {"unread"}));
  ASSERT_TRUE(loaded.loaded);
  const FeatureValues features = {
      {loaded.Feature("a"), 1.0f}, {loaded.Feature("b"), 0.5f}, {loaded.Feature("unread"), 1.0f}};
  // Worked out from the weights: nom 0.5 + 1, gen -0.25 + 2 - 1.75, dat -1 + 1.125.
  const double nom = 1.5, gen = 0.0, dat = 0.125;
  const double sum = std::exp(nom) + std::exp(gen) + std::exp(dat);
  std::map<std::string, double> probabilities;
  EXPECT_EQ(loaded.model("case").Predict(features, &probabilities), "nom");
  EXPECT_NEAR(probabilities["nom"], std::exp(nom) / sum, 1e-6);
  EXPECT_NEAR(probabilities["gen"], std::exp(gen) / sum, 1e-6);
  EXPECT_NEAR(probabilities["dat"], std::exp(dat) / sum, 1e-6);
  EXPECT_EQ(loaded.model("case").Predict({{loaded.Feature("b"), 1.0f}}, nullptr), "dat");
}

TEST(GradBoostModel, EqualScoresGoToTheLowestLabelAndABinaryTieToLabelOne) {
  const ModelContents flat = {"flat", {"x", "y", "z"}, {}, {}};
  const ModelContents binary = {"binary", {"no", "yes"}, {}, {{"f", {0.0f}}}};
  const LoadedSuite loaded(test_support::ModelSuiteBytes({flat, binary}));
  ASSERT_TRUE(loaded.loaded);
  // A binary model has one output column but two labels.
  EXPECT_EQ(loaded.model("binary").NumLabels(), 2);
  EXPECT_EQ(loaded.model("flat").NumLabels(), 3);
  EXPECT_EQ(GradBoostModel().NumLabels(), 0);
  std::map<std::string, double> probabilities;
  speech::fenra::MarisaDictionary labels;
  for (const char* label : {"x", "y", "z"}) labels.Add(label);
  labels.Build(speech::fenra::MarisaDictionary::MAXIMUM);
  std::string first;
  labels.KeyOf(0, &first);
  EXPECT_EQ(loaded.model("flat").Predict({}, &probabilities), first);
  EXPECT_NEAR(probabilities["y"], 1.0 / 3, 1e-7);

  // The stored column scores whichever label the dictionary numbers 1.
  speech::fenra::MarisaDictionary binary_labels;
  binary_labels.Add("no");
  binary_labels.Add("yes");
  binary_labels.Build(speech::fenra::MarisaDictionary::MAXIMUM);
  std::string label_one;
  binary_labels.KeyOf(1, &label_one);
  EXPECT_EQ(loaded.model("binary").Predict({{loaded.Feature("f"), 1.0f}}, &probabilities),
            label_one);
  EXPECT_EQ(probabilities["no"], 0.5);
  EXPECT_EQ(probabilities["yes"], 0.5);
}

TEST(GradBoostModel, ABinaryModelGivesTheLogisticOfItsScore) {
  const ModelContents binary = {"animate", {"no", "yes"}, {-0.5f}, {{"f", {2.0f}}, {"g", {-4.0f}}}};
  const LoadedSuite loaded(test_support::ModelSuiteBytes({binary}));
  ASSERT_TRUE(loaded.loaded);
  std::map<std::string, double> probabilities;
  EXPECT_EQ(loaded.model("animate").Predict({{loaded.Feature("f"), 1.0f}}, &probabilities), "yes");
  EXPECT_NEAR(probabilities["yes"], 1.0 / (1.0 + std::exp(-1.5)), 1e-7);
  EXPECT_EQ(loaded.model("animate").Predict({{loaded.Feature("g"), 0.5f}}, nullptr), "no");
}

TEST(GradBoostModel, ScoresBeyondTheRangeOfTheExponentialStillGiveProbabilities) {
  const ModelContents large = {"large", {"a", "b", "c"}, {100.0f, 99.0f, -100.0f}, {}};
  const LoadedSuite loaded(test_support::ModelSuiteBytes({large}));
  ASSERT_TRUE(loaded.loaded);
  std::map<std::string, double> probabilities;
  EXPECT_EQ(loaded.model("large").Predict({}, &probabilities), "a");
  const double sum = 1 + std::exp(-1.0) + std::exp(-200.0);
  EXPECT_NEAR(probabilities["a"], 1 / sum, 1e-6);
  EXPECT_NEAR(probabilities["b"], std::exp(-1.0) / sum, 1e-6);
  EXPECT_GE(probabilities["c"], 0.0);

  // Far below zero every exponential is lost in single precision; the probabilities stay those of
  // the differences between the scores.
  const ModelContents three = {"three", {"a", "b", "c"}, {-120.0f, -121.0f, -122.0f}, {}};
  const LoadedSuite low(test_support::ModelSuiteBytes({three}));
  ASSERT_TRUE(low.loaded);
  EXPECT_EQ(low.model("three").Predict({}, &probabilities), "a");
  const double low_sum = 1 + std::exp(-1.0) + std::exp(-2.0);
  EXPECT_NEAR(probabilities["a"], 1 / low_sum, 1e-6);
  EXPECT_NEAR(probabilities["c"], std::exp(-2.0) / low_sum, 1e-6);
}

// The output count sizes every prediction's scores, so one beyond the labels, biases and weights
// that the model stores (here 3, 3 and 9) is refused as it loads.
TEST(GradBoostModel, RefusesMoreOutputsThanItsTablesHold) {
  std::string bytes = test_support::ModelSuiteBytes({kCase});
  // The model follows its name's length and bytes; its first field is the output count, 3.
  const std::string name = std::string("\x04\0\0\0", 4) + "case";
  const size_t count = bytes.find(name) + name.size();
  ASSERT_EQ(bytes.substr(count, 4), std::string("\x03\0\0\0", 4));
  for (const auto& [outputs, loads] :
       {std::pair{"\x09\0\0\0", true}, {"\x0A\0\0\0", false}, {"\0\0\0\x40", false}}) {
    bytes.replace(count, 4, outputs, 4);
    NativeLogCapture log;
    EXPECT_EQ(LoadedSuite(bytes).loaded, loads);
    if (!loads) {
      EXPECT_THAT(log.Take(), HasSubstr("labels, biases or weights."));
    }
  }
}

TEST(GradBoostModel, AFeatureOutsideTheTablesFailsThePrediction) {
  const LoadedSuite loaded(test_support::ModelSuiteBytes({kCase}));
  ASSERT_TRUE(loaded.loaded);
  NativeLogCapture log;
  std::map<std::string, double> probabilities = {{"stale", 1.0}};
  EXPECT_EQ(loaded.model("case").Predict({{1000, 1.0f}}, &probabilities), "");
  EXPECT_EQ(loaded.model("case").Predict({{-1, 1.0f}}, nullptr), "");
  const std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("Failed to decode weight ID!"));
  EXPECT_THAT(text, HasSubstr("Predictor failed. Possibly corrupt data!"));
}

TEST(FixedPointCoderArray, DecodesByteReversedTwosComplementCodes) {
  struct Case {
    int32_t integer_bits, fraction_bits;
    uint32_t code;
    float value;
  };
  const Case cases[] = {
      {3, 12, 0x0010, 1.0f},           {3, 12, 0x0080, -8.0f},       {0, 7, 0x80, -1.0f},
      {0, 7, 0x7F, 127 / 128.0f},      {7, 24, 0x00000080, -128.0f}, {7, 24, 0x00000001, 1.0f},
      {7, 24, 0x00800000, 1 / 512.0f},
  };
  for (const Case& c : cases) {
    const std::string bytes = test_support::BytesWrittenBy([&](speech::tts::FileResource& file) {
      return speech::fenra::WriteField(file, c.integer_bits) &&
             speech::fenra::WriteField(file, c.fraction_bits) &&
             speech::fenra::WriteField<int32_t>(file, 1) &&
             speech::fenra::ShrunkArrayStorage({c.code}).Write(file);
    });
    const auto file = test_support::OpenBytes(bytes);
    speech::fenra::FixedPointCoderArray array;
    ASSERT_TRUE(array.Read(*file));
    float value;
    ASSERT_TRUE(array.Get(0, &value));
    EXPECT_EQ(value, c.value) << c.code;
  }
}

TEST(ModelSuite, RefusesAModelNameSeenBefore) {
  NativeLogCapture log;
  const LoadedSuite loaded(test_support::ModelSuiteBytes({kCase, kCase}));
  EXPECT_FALSE(loaded.loaded);
  EXPECT_THAT(log.Take(), HasSubstr("Duplicate model detected!"));
}

TEST(ModelSuite, RefusesANegativeModelCount) {
  std::string bytes = test_support::ModelSuiteBytes({});
  ASSERT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
  ASSERT_TRUE(LoadedSuite(bytes).loaded);
  bytes.replace(bytes.size() - 4, 4, "\xff\xff\xff\xff");
  NativeLogCapture log;
  EXPECT_FALSE(LoadedSuite(bytes).loaded);
  EXPECT_THAT(log.Take(), HasSubstr("Failed to read number of models from file!"));
}

TEST(ModelSuite, DamagedSuitesFailOrPredictWithoutReadingOutside) {
  const ModelContents binary = {"binary", {"no", "yes"}, {0.25f}, {{"a", {1.0f}}}};
  test_support::TrustedSpans tries;
  const std::string bytes = test_support::ModelSuiteBytes({kCase, binary}, {}, &tries);
  NativeLogCapture log;
  int loads = 0;
  const auto read = [&](const std::string& damaged) {
    const LoadedSuite loaded(damaged);
    if (!loaded.loaded) return;
    ++loads;
    std::map<std::string, double> probabilities;
    for (const auto& [name, model] : loaded.suite.models()) {
      for (int32_t feature = -1; feature < 5; ++feature) {
        model->Predict({{feature, 1.0f}}, &probabilities);
      }
    }
  };
  test_support::ForEachTruncation(bytes, [&](const std::string& damaged) {
    EXPECT_FALSE(LoadedSuite(damaged).loaded) << damaged.size();
  });
  test_support::ForEachBitFlipOutside(bytes, tries, read);
  EXPECT_GT(loads, 0);
}

}  // namespace
}  // namespace grad_boost
