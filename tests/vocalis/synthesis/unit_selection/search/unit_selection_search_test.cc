#include "vocalis/synthesis/unit_selection/search/unit_selection_search.h"

#include <gtest/gtest.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/vocalis/synthesis/unit_selection/search/search_test_support.h"

namespace speech::fenra {
namespace {

TYPED_TEST_SUITE(LatticeSearchTest, FastVoices);

TYPED_TEST(LatticeSearchTest, TheBestPathIsTheCheapestOfAllChoices) {
  this->MakeVoice();
  std::mt19937 random(7);
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(trial);
    auto utterance = RandomTargets(this->voice(), 2 + trial % 4, &random);
    typename TestFixture::Search search(this->voice(), this->params_);
    ASSERT_TRUE(search.SearchLattice(utterance.get(), -1));
    EXPECT_TRUE(search.slots().empty());
    JoinCost<typename TestFixture::Traits> join(this->voice(), this->params_);
    join.MarkJoinPositions(*utterance);
    const auto best =
        BestByBruteForce(search, this->voice(), join, *utterance, [](int) { return true; });
    const std::vector<int> chosen = ChosenUnits(*utterance);
    EXPECT_NEAR(PathTotal(search, this->voice(), join, *utterance, chosen), best.total,
                1e-3f * best.total);
  }
}

TYPED_TEST(LatticeSearchTest, TheSearchSettingsHaveDefaults) {
  this->MakeVoice();
  typename TestFixture::Search plain(this->voice(), this->params_);
  EXPECT_EQ(plain.num_search_units(), 100);
  EXPECT_TRUE(plain.hard_prune_search_units());
  EXPECT_FALSE(plain.phone_units());
  EXPECT_EQ(plain.first_basetype_name(), this->voice().basetype(0).name());
  EXPECT_FALSE(plain.first_basetype_name().empty());
  const TreeMap set = test_support::SearchVoiceParams(
      "num_search_units 7 ; hard_prune_search_units 0 ; unit_type \"phone\" ;");
  typename TestFixture::Search configured(this->voice(), set);
  EXPECT_EQ(configured.num_search_units(), 7);
  EXPECT_FALSE(configured.hard_prune_search_units());
  EXPECT_TRUE(configured.phone_units());
  // Any value other than zero switches hard pruning on, not only those with a non-zero low byte.
  for (const char* value : {"1", "256"}) {
    const TreeMap on =
        test_support::SearchVoiceParams(std::string("hard_prune_search_units ") + value + " ;");
    EXPECT_TRUE(typename TestFixture::Search(this->voice(), on).hard_prune_search_units()) << value;
  }
}

TYPED_TEST(LatticeSearchTest, AVoiceWithoutAUnitTypeEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  this->MakeVoice();
  TreeMap params = this->params_;
  params.Erase("unit_type");
  EXPECT_DEATH(LoggingToStderr([&] { typename TestFixture::Search search(this->voice(), params); }),
               "Feature 'unit_type' not defined!");
}

TYPED_TEST(LatticeSearchTest, ATargetWithoutItsNameOrScoresEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  this->MakeVoice();
  for (const char* key : {"name", kModelScoresKey}) {
    std::mt19937 random(13);
    auto utterance = RandomTargets(this->voice(), 3, &random);
    utterance->specifications().head()->next()->features().Erase(key);
    typename TestFixture::Search search(this->voice(), this->params_);
    EXPECT_DEATH(LoggingToStderr([&] { search.SearchLattice(utterance.get(), -1); }),
                 "Feature '" + std::string(key) + "' not defined!");
  }
}

TYPED_TEST(LatticeSearchTest, WithoutDiagnosticsTheSelectedRecordIsShort) {
  this->MakeVoice();
  std::mt19937 random(3);
  auto utterance = RandomTargets(this->voice(), 3, &random);
  typename TestFixture::Search search(this->voice(), this->params_);
  ASSERT_TRUE(search.SearchLattice(utterance.get(), -1));
  for (const LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    const TreeMap& path = *item->features().Get("path_0").AsMap();
    const TreeMap& selected = *path.Get("selected").AsMap();
    EXPECT_EQ(selected.size(), 2u);
    EXPECT_TRUE(selected.Contains("join_cost") && selected.Contains("target_cost"));
    // The unit's own features are always written.
    EXPECT_TRUE(path.Contains("unit_id") && path.Contains("val_duration_left"));
  }
  EXPECT_NE(utterance->features().Find("lattice_stats"), nullptr);
}

TYPED_TEST(LatticeSearchTest, PruningStoresTheWinnersTotalInEveryTarget) {
  this->MakeVoice("unit_pruning true ;");
  std::mt19937 random(5);
  auto utterance = RandomTargets(this->voice(), 3, &random);
  typename TestFixture::Search search(this->voice(), this->params_);
  ASSERT_TRUE(search.SearchLattice(utterance.get(), -1));
  const float total =
      utterance->specifications().head()->features().Get("path_0").AsMap()->Get("-1").AsFloat();
  for (const LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    EXPECT_EQ(item->features().Get("path_0").AsMap()->Get("-1").AsFloat(), total);
  }
  EXPECT_GT(total, 0.0f);
}

TYPED_TEST(LatticeSearchTest, ConstraintsShapeTheSlots) {
  this->MakeVoice("num_search_units 3 ;", {{"k-a", "a-t"}, 3, 5, 4, 11});
  // Models of "k-a" are 0..2 (units 0-4, 5-9, 10-14); of "a-t" 3..5.
  const auto slot_units = [&](const std::function<void(TreeMap&)>& set) {
    auto utterance = test_support::TargetsNamed({"k-a"});
    TreeMap& features = utterance->specifications().head()->features();
    features.SetVal(kModelScoresKey, ScoresValue({{1, 1.0f}, {0, 2.0f}, {2, 3.0f}}));
    set(features);
    typename TestFixture::Search search(this->voice(), this->params_);
    std::vector<int> units;
    if (!search.FillLatticeSlots(utterance.get(), 1)) return std::vector<int>{-1};
    for (const auto& candidate : search.slots()[0].candidates) {
      units.push_back(candidate.unit->head.unit_id);
    }
    return units;
  };
  // Hard pruning keeps the best model's three lowest units.
  EXPECT_EQ(slot_units([](TreeMap&) {}), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(slot_units([](TreeMap& f) { f.SetVal("unit_exclude", Val(std::vector<int32_t>{5})); }),
            (std::vector<int>{6, 7, 8}));
  EXPECT_EQ(slot_units([](TreeMap& f) { f.SetVal("model_exclude", Val(std::vector<int32_t>{1})); }),
            (std::vector<int>{0, 1, 2}));
  // An include list admits only its units, and the cut-off is ignored with one.
  EXPECT_EQ(slot_units([](TreeMap& f) {
              f.SetInt(kModelCutoffKey, 1);
              f.SetVal("unit_include", Val(std::vector<int32_t>{12, 3}));
            }),
            (std::vector<int>{3, 12}));
  EXPECT_EQ(slot_units([](TreeMap& f) {
              f.SetInt(kModelCutoffKey, 1);
              f.SetVal("unit_exclude", Val(std::vector<int32_t>{5, 6, 7, 8}));
            }),
            (std::vector<int>{9}));
  // An empty include list admits nothing: the best model's first unit stands in.
  EXPECT_EQ(slot_units([](TreeMap& f) { f.SetVal("unit_include", Val(std::vector<int32_t>{})); }),
            (std::vector<int>{5}));
  // A fixed unit is the only candidate, excluded or not; a word's fix needs name and phone.
  EXPECT_EQ(slot_units([](TreeMap& f) {
              f.SetInt("unit_fix", 13);
              f.SetVal("unit_exclude", Val(std::vector<int32_t>{13}));
            }),
            (std::vector<int>{13}));
  EXPECT_EQ(slot_units([](TreeMap& f) {
              f.SetInt("phone_num", 2);
              f.SetAtPath("word_info.unit_fix.k-a.2", Val(int64_t{14}));
            }),
            (std::vector<int>{14}));
  EXPECT_EQ(slot_units([](TreeMap& f) {
              f.SetInt("phone_num", 3);
              f.SetAtPath("word_info.unit_fix.k-a.2", Val(int64_t{14}));
            }),
            (std::vector<int>{5, 6, 7}));
  // Ids the voice lacks fail the fill instead of reading past its units.
  EngineLogCapture log;
  EXPECT_EQ(slot_units([](TreeMap& f) { f.SetInt("unit_fix", 99); }), (std::vector<int>{-1}));
  EXPECT_EQ(slot_units([](TreeMap& f) {
              f.SetVal(kModelScoresKey, ScoresValue({{17, 1.0f}}));
            }),
            (std::vector<int>{-1}));
  EXPECT_EQ(slot_units([](TreeMap& f) { f.SetVal(kModelScoresKey, ScoresValue({})); }),
            (std::vector<int>{-1}));
  const std::string messages = log.Take();
  EXPECT_NE(messages.find("No models were passed to lattice for construction for unit \"k-a\""),
            std::string::npos);
  EXPECT_NE(messages.find("Failed to fill lattice slots!"), std::string::npos);
}

TYPED_TEST(LatticeSearchTest, TheStatisticsCountTheModelsVisitedAndTheirUnits) {
  this->MakeVoice("num_search_units 3 ;", {{"k-a", "a-t"}, 3, 5, 4, 11});
  // Models of "k-a" are 0..2 (units 0-4, 5-9, 10-14).
  auto utterance = test_support::TargetsNamed({"k-a", "k-a"});
  LinguisticItem* first = utterance->specifications().head();
  first->features().SetVal(kModelScoresKey, ScoresValue({{1, 1.0f}, {0, 2.0f}, {2, 3.0f}}));
  first->next()->features().SetVal(kModelScoresKey, ScoresValue({{0, 1.0f}, {2, 2.0f}}));
  first->next()->features().SetVal("unit_exclude", Val(std::vector<int32_t>{0, 1, 2, 3}));
  typename TestFixture::Search search(this->voice(), this->params_);
  ASSERT_TRUE(search.FillLatticeSlots(utterance.get(), 1));
  // Model 1 fills the first slot alone; the second takes unit 4 of model 0, then 10 and 11.
  EXPECT_EQ(utterance->features().Get("lattice_stats").AsString(),
            "___                    number_of_slots: 2\n"
            "___ average_num_units_per_lattice_slot: 3.000000\n"
            "___       average_num_units_per_model : 2.000000\n"
            "___        total_num_models_in_lattice: 3\n"
            "___           min_num_units_per_model : 1 [model id: 0]\n"
            "___           max_num_units_per_model : 3 [model id: 1]");
  // A budget below 1 is never reached: every admitted unit of the listed models is a candidate.
  const TreeMap unbounded = test_support::SearchVoiceParams("num_search_units 0 ;");
  typename TestFixture::Search wide(this->voice(), unbounded);
  ASSERT_TRUE(wide.FillLatticeSlots(utterance.get(), 1));
  EXPECT_EQ(wide.slots()[0].candidates.size(), 15u);
  EXPECT_EQ(wide.slots()[1].candidates.size(), 6u);
}

TYPED_TEST(LatticeSearchTest, AFixedDynamicUnitTakesItsModelsScore) {
  this->MakeVoice();
  auto utterance = test_support::TargetsNamed({"k-a"});
  TreeMap& features = utterance->specifications().head()->features();
  features.SetVal(kModelScoresKey, ScoresValue({{3, 1.5f}, {2, 2.5f}}));
  auto unit = this->voice().unit(0);
  unit.head.model_id = 2;
  unit.head.f0_mid = 321;
  features.SetInt("unit_fix", 0);
  features.SetVal("dynamic_unit", DynamicUnitValue(unit));
  typename TestFixture::Search search(this->voice(), this->params_);
  ASSERT_TRUE(search.FillLatticeSlots(utterance.get(), 1));
  ASSERT_EQ(search.slots()[0].candidates.size(), 1u);
  EXPECT_EQ(search.slots()[0].candidates[0].target_cost, 2.5f);
  ASSERT_TRUE(search.SearchLattice(utterance.get(), -1));
  EXPECT_EQ(features.Get("path_0").AsMap()->Get("val_f0_mid").AsFloat(), 321.0f);
}

TYPED_TEST(LatticeSearchTest, UnitScoringBuildsSlotsFromScoredUnits) {
  this->MakeVoice("unit_scoring true ;");
  auto utterance = test_support::TargetsNamed({"k-a", "a-t"});
  LinguisticItem* first = utterance->specifications().head();
  first->features().SetVal(kUnitScoresKey, ScoresValue({{4, 2.0f}, {3, 1.0f}, {200, 0.0f}}));
  first->features().SetVal("unit_exclude", Val(std::vector<int32_t>{3}));
  first->next()->features().SetVal(kUnitScoresKey, ScoresValue({{8, 0.5f}}));
  typename TestFixture::Search search(this->voice(), this->params_);
  EngineLogCapture log;
  ASSERT_TRUE(search.FillLatticeSlots(utterance.get(), 1));
  ASSERT_EQ(search.slots()[0].candidates.size(), 1u);
  EXPECT_EQ(search.slots()[0].candidates[0].unit->head.unit_id, 4);
  EXPECT_EQ(search.slots()[0].candidates[0].paths[0].total, 2.0f);
  EXPECT_NE(log.Take().find("Unit 200 scored for \"k-a\" is not in the voice"), std::string::npos);
  // In this mode no model is counted: the statistics keep their initial values.
  const std::string stats = utterance->features().Get("lattice_stats").AsString();
  EXPECT_NE(stats.find("number_of_slots: 2\n"), std::string::npos) << stats;
  EXPECT_NE(stats.find("total_num_models_in_lattice: 0\n"), std::string::npos) << stats;
  EXPECT_NE(stats.find("min_num_units_per_model : -1 [model id: -1]\n"), std::string::npos)
      << stats;
  EXPECT_NE(stats.find("max_num_units_per_model : 0 [model id: -1]"), std::string::npos) << stats;
}

TYPED_TEST(LatticeSearchTest, AdjacentUnitsJoinForFree) {
  this->MakeVoice();
  // Units 1 and 5 follow each other in recording 1.
  typename TestFixture::Search search(this->voice(), this->params_);
  auto utterance = test_support::TargetsNamed({"k-a", "a-t"});
  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    item->features().SetVal(kModelScoresKey, ScoresValue({{2, 0.0f}}));
  }
  ASSERT_TRUE(search.FillLatticeSlots(utterance.get(), 1));
  EXPECT_EQ(search.ComputeJoinCost(this->voice().unit(1), this->voice().unit(5), 1, 2.0f, nullptr),
            0.0f);
  EXPECT_GT(search.ComputeJoinCost(this->voice().unit(1), this->voice().unit(6), 1, 2.0f, nullptr),
            2.0f);
}

TYPED_TEST(LatticeSearchTest, DiagnosticsExplainEachChoice) {
  this->MakeVoice("diag true ;");
  auto utterance = test_support::TargetsNamed({"k-a", "a-t"});
  LinguisticItem* first = utterance->specifications().head();
  LinguisticItem* second = first->next();
  // Units 8 (model 2, "k-a") and 12 (model 4, "a-t") follow each other in recording 0.
  first->features().SetVal(kModelScoresKey, ScoresValue({{2, 1.0f}}));
  first->features().SetVal("unit_include", Val(std::vector<int32_t>{8}));
  second->features().SetVal(kModelScoresKey, ScoresValue({{4, 0.5f}, {5, 2.0f}}));
  second->features().SetVal("unit_include", Val(std::vector<int32_t>{12}));
  ScoreRecord record;
  record.id = 4;
  record.score = 0.5f;
  record.model_scale_factor = 2.0f;
  record.costs = TreeMap();
  record.costs->SetFloat("stress", 0.25f);
  ScoreRecord unit;
  unit.id = 12;
  unit.score = 0.125f;
  record.units.push_back(unit);
  second->features().SetVal(kModelScoresDiagKey, ScoreRecordsValue({record}));
  typename TestFixture::Search search(this->voice(), this->params_);
  ASSERT_TRUE(search.SearchLattice(utterance.get(), -1));

  const TreeMap& start = *first->features().Get("path_0").AsMap();
  EXPECT_TRUE(start.Get("join_unit").AsMap()->empty());
  EXPECT_TRUE(start.Get("join_basetype").AsMap()->empty());
  EXPECT_EQ(start.Get("selected").AsMap()->Get("unit_id").AsInt(), 8);
  EXPECT_EQ(start.Find("selected_model"), nullptr);

  const TreeMap& end = *second->features().Get("path_0").AsMap();
  const TreeMap& selected = *end.Get("selected").AsMap();
  EXPECT_EQ(selected.Get("target_cost").AsFloat(), 0.5f);
  EXPECT_EQ(selected.Get("score").AsFloat(), 1.5f);  // The join of adjacent units is free.
  EXPECT_EQ(selected.Get("join_cost").AsFloat(), 0.0f);
  EXPECT_EQ(selected.Get("model_id").AsInt(), 4);
  EXPECT_EQ(selected.Get("filename_id").AsInt(), 0);
  EXPECT_TRUE(end.Get("join_unit").AsMap()->empty());
  EXPECT_EQ(end.Get("join_basetype").AsMap()->Get("splice_cost").AsFloat(), 0.5f);  // A vowel.
  const TreeMap& model = *end.Get("selected_model").AsMap();
  EXPECT_EQ(model.Get("score_costs").AsMap()->Get("stress").AsFloat(), 0.5f);
  EXPECT_EQ(end.Get("selected_unit").AsMap()->Get("score").AsFloat(), 0.125f);
  EXPECT_EQ(second->features().Get("models").AsMap()->Get("5").AsFloat(), 2.0f);
}

}  // namespace
}  // namespace speech::fenra
