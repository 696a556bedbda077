#include <gtest/gtest.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/vocalis/synthesis/unit_selection/search/search_test_support.h"

namespace speech::fenra {
namespace {

template <typename Voice>
class DynamicWeightingTest : public LatticeSearchTest<Voice> {};
TYPED_TEST_SUITE(DynamicWeightingTest, FastVoices);

// Components that add up to the join cost and to the random target costs.
constexpr char kFeatures[] =
    "dynamic_weighting_parameters.join_features { \"unit_join_cost\" \"base_type_join_cost\" } ;"
    "dynamic_weighting_parameters.target_features { \"first\" \"second\" } ;";

TYPED_TEST(DynamicWeightingTest, WeightsOfOneFindThePlainBestPath) {
  this->MakeVoice(
      std::string("diag true ; dynamic_weighting_parameters.set_weights_to_one true ;") +
      kFeatures);
  std::mt19937 random(23);
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE(trial);
    auto utterance = RandomTargets(this->voice(), 2 + trial % 4, &random);
    typename TestFixture::Search search(this->voice(), this->params_);
    EngineLogCapture log;
    ASSERT_TRUE(search.DynamicWeightingSearchLattice(utterance.get()));
    EXPECT_EQ(log.Take().find("doesn't match"), std::string::npos);
    const auto best = this->Best(search, *utterance);
    EXPECT_NEAR(this->Total(search, *utterance, ChosenUnits(*utterance)), best.total,
                1e-4f * best.total);
    const TreeMap& path = *utterance->specifications().tail()->features().Get("path_0").AsMap();
    const TreeMap& weights = *path.Get("dynamic_weights").AsMap();
    EXPECT_EQ(weights.size(), 4u);
    for (const auto& [name, weight] : weights) EXPECT_EQ(weight.AsFloat(), 1.0f) << name;
    EXPECT_NEAR(path.Get("selected").AsMap()->Get("score").AsFloat(), best.total,
                1e-4f * best.total);
  }
}

TYPED_TEST(DynamicWeightingTest, DerivedWeightsProjectOntoThePrincipalAxes) {
  this->MakeVoice(std::string("diag true ; dynamic_weighting_parameters.K 1 ;") + kFeatures);
  std::mt19937 random(29);
  auto utterance = RandomTargets(this->voice(), 3, &random);
  typename TestFixture::Search search(this->voice(), this->params_);
  EngineLogCapture log;
  ASSERT_TRUE(search.DynamicWeightingSearchLattice(utterance.get()));
  // A configured K is reported as the automatic one is.
  EXPECT_NE(log.Take().find("Including: 1 eigenvector subspace."), std::string::npos);
  // One axis a slot: the weights are that axis times its sum, so w . w equals the sum of w.
  for (const LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    float sum = 0.0f;
    float squares = 0.0f;
    for (const auto& [name, weight] :
         *item->features().Get("path_0").AsMap()->Get("dynamic_weights").AsMap()) {
      sum += weight.AsFloat();
      squares += weight.AsFloat() * weight.AsFloat();
    }
    EXPECT_NEAR(squares, sum, 1e-4f);
  }
  // The weight matrix scores every chosen candidate; target costs then read -1.
  this->MakeVoice(std::string("diag true ; dynamic_weighting_parameters.use_cov_weights true ;") +
                  kFeatures);
  typename TestFixture::Search covariance(this->voice(), this->params_);
  ASSERT_TRUE(covariance.DynamicWeightingSearchLattice(utterance.get()));
  EXPECT_EQ(utterance->specifications()
                .tail()
                ->features()
                .Get("path_0")
                .AsMap()
                ->Get("selected")
                .AsMap()
                ->Get("target_cost")
                .AsFloat(),
            -1.0f);
}

TYPED_TEST(DynamicWeightingTest, RefusesMissingSettingsAndComponentsThatMissTheCost) {
  const struct {
    std::string settings;
    const char* message;
  } kCases[] = {
      {kFeatures, "Diag must be set to run DynamicWeightingSearchLattice."},
      {"diag true ; dynamic_weighting_parameters.target_features { \"first\" } ;",
       "Missing parameter: dynamic_weighting_parameters.join_features"},
      {"diag true ; dynamic_weighting_parameters.join_features { \"unit_join_cost\" } ;",
       "Missing parameter: dynamic_weighting_parameters.target_features."},
      // The base-type join cost is left out, so the components miss the join cost.
      {"diag true ; dynamic_weighting_parameters.join_features { \"unit_join_cost\" } ;"
       "dynamic_weighting_parameters.target_features { \"first\" \"second\" } ;",
       "Join cost doesn't match"},
      {"diag true ; dynamic_weighting_parameters.join_features { } ;"
       "dynamic_weighting_parameters.target_features { } ;",
       "Dynamic weighting needs at least one feature"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.settings);
    this->MakeVoice(c.settings);
    std::mt19937 random(31);
    auto utterance = RandomTargets(this->voice(), 3, &random);
    typename TestFixture::Search search(this->voice(), this->params_);
    EngineLogCapture log;
    EXPECT_FALSE(search.DynamicWeightingSearchLattice(utterance.get()));
    EXPECT_NE(log.Take().find(c.message), std::string::npos);
    EXPECT_EQ(utterance->specifications().head()->features().Find("path_0"), nullptr);
  }
  // "K" 0 falls back to the automatic choice.
  this->MakeVoice(std::string("diag true ; dynamic_weighting_parameters.K 0 ;") + kFeatures);
  std::mt19937 random(37);
  auto utterance = RandomTargets(this->voice(), 2, &random);
  typename TestFixture::Search search(this->voice(), this->params_);
  EngineLogCapture log;
  EXPECT_TRUE(search.DynamicWeightingSearchLattice(utterance.get()));
  EXPECT_NE(log.Take().find("K must be >= 1. Running cumulative eigenvalue ratio mode instead."),
            std::string::npos);
}

}  // namespace
}  // namespace speech::fenra
