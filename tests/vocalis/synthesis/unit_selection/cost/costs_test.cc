#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/linguistic/test_voice.h"
#include "tests/support/unit_selection/cost_params.h"
#include "tests/support/unit_selection/search_voice.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/unit_selection/cost/join_cost.h"
#include "vocalis/synthesis/unit_selection/cost/manhattan_target_cost.h"
#include "vocalis/synthesis/unit_selection/cost/scores.h"
#include "vocalis/synthesis/unit_selection/cost/target_costs.h"

namespace speech::fenra {
namespace {

using test_support::ParseParams;

BidirectionalMap<short> Symbols() {
  BidirectionalMap<short> symbols("symbols");
  symbols.Set({"a", "b", "c"});
  return symbols;
}

TEST(FeatureDistanceMatrixTest, CellsComeFromTheDefaultAndTheListedDirection) {
  FeatureDistanceMatrix plain;
  bool found = true;
  plain.Read(ParseParams("scale 2 ; sub.default 3.5 ;"), Symbols(), &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(plain.Cost(0, 1), 7.0f);
  EXPECT_EQ(plain.Cost(2, 2), 0.0f);

  FeatureDistanceMatrix listed;
  EngineLogCapture log;
  listed.Read(ParseParams("scale 1 ; sub.a_b 1 ; sub.zz_b 9 ; sub.c_zz 9 ;"), Symbols(), &found);
  EXPECT_EQ(listed.Cost(0, 1), 1.0f);
  EXPECT_EQ(listed.Cost(1, 0), FeatureDistanceMatrix::kInitialDefault);
  // An unknown symbol is reported and sets no cell (nothing is written before the matrix).
  EXPECT_NE(log.Take().find("Request for missing entry 'zz'"), std::string::npos);
  EXPECT_EQ(listed.Cost(2, 0), FeatureDistanceMatrix::kInitialDefault);
  // Ids beyond the table (a symbol unknown when the record was packed) cost the default.
  EXPECT_EQ(listed.Cost(255, 1), FeatureDistanceMatrix::kInitialDefault);
  EXPECT_TRUE(found);

  // Cells of another kind than a map are refused and set nothing.
  FeatureDistanceMatrix malformed;
  malformed.Read(ParseParams("scale 2 ; sub 1 ;"), Symbols(), &found);
  EXPECT_FALSE(found);
  EXPECT_NE(log.Take().find("Feature 'sub' is not a map!"), std::string::npos);
  EXPECT_EQ(malformed.Cost(0, 1), 2 * FeatureDistanceMatrix::kInitialDefault);
}

PhonPosPair Positions(const char* left, const char* right) {
  PhonPosPair pair;
  pair.left_pos.Parse(left);
  pair.right_pos.Parse(right);
  return pair;
}

TEST(PhonPosPatternTableTest, TheNearestPatternDecidesAndTheFirstWinsTies) {
  PhonPosPatternTable table;
  TreeMap feature = ParseParams("scale 2 ; sub.default 9 ;");
  feature.GetOrCreateSubMap("sub")->SetFloat("v-i11%v-f11", 1.5f);
  feature.GetOrCreateSubMap("sub")->SetFloat("v-i11%v-f11#", 4.0f);
  // As near to "v-i22%v-f11" as the first pattern is: the first in the map's order decides.
  feature.GetOrCreateSubMap("sub")->SetFloat("v-i12%v-f11", 6.0f);
  bool found = true;
  table.Read(feature, &found);
  EXPECT_TRUE(found);
  ASSERT_EQ(table.entries().size(), 3u);
  EXPECT_EQ(table.default_cost(), 9.0f);
  EXPECT_EQ(table.Cost(Positions("v", "i11"), Positions("v", "i11")), 0.0f);
  EXPECT_EQ(table.Cost(Positions("v", "i11"), Positions("v", "f11")), 3.0f);
  EXPECT_EQ(table.Cost(Positions("v", "i11"), Positions("v", "f11#")), 8.0f);
  EXPECT_EQ(table.Cost(Positions("v", "i12"), Positions("v", "f11")), 12.0f);
  EXPECT_EQ(table.Cost(Positions("v", "i22"), Positions("v", "f11")), 3.0f);
  // No patterns: differing positions cost the scaled default.
  PhonPosPatternTable empty;
  empty.Read(ParseParams("scale 2 ; sub.default 9 ;"), &found);
  EXPECT_EQ(empty.Cost(Positions("v", "i11"), Positions("v", "f11")), 18.0f);
}

class CostSetTest : public testing::Test {
 protected:
  void Load(const std::string& extra = "") {
    params_ = test_support::SearchVoiceParams(extra);
    ASSERT_TRUE(attributes_.CompilePhoneDefs(params_));
    ASSERT_TRUE(costs_.Initialize(params_, &attributes_));
  }
  TreeMap params_;
  LinguisticAttributes attributes_;
  CostFunctionSetManhattan costs_;
};

TEST_F(CostSetTest, ModelCostsAddTheirComponents) {
  Load();
  DModel target{};
  DModel candidate{};
  TreeMap diag;
  EXPECT_EQ(ModelTargetCost(costs_, target, candidate, &diag), 0.0f);
  EXPECT_EQ(diag.size(), 20u);
  for (const auto& [name, value] : diag) EXPECT_EQ(value.AsFloat(), 0.0f) << name;
  candidate.features[ModelFeatureIndex("left+segment+this+stress")] = 1;
  EXPECT_EQ(ModelTargetCost(costs_, target, candidate, &diag), 3.0f);
  EXPECT_EQ(diag.Get("left_segment_this_stress").AsFloat(), 3.0f);
  candidate.features[ModelFeatureIndex("right+segment+next+manner")] = 2;
  EXPECT_EQ(ModelTargetCost(costs_, target, candidate, nullptr), 4.0f);
}

TEST_F(CostSetTest, UnitCostsWeighPitchAndDurationsByPhoneClass) {
  Load("unit_scoring 1 ;");
  UnitHead unit{};
  unit.f0_leftmid = 100;
  unit.f0_rightmid = 120;
  unit.duration_left_ms = 50;
  unit.duration_right_ms = 50;
  TreeMap diag;
  EXPECT_EQ(UnitTargetCost(costs_, attributes_, "k-a", unit, TreeMap(), &diag), 0.0f);
  EXPECT_TRUE(diag.empty());
  // "k" is neither vowel nor sonorant (f0 0.02, dur 1), "a" a vowel (f0 0.04, dur 2).
  const float exact = std::exp(0.1f);  // A log difference of exactly the threshold is charged.
  TreeMap target = ParseParams("val_f0_leftmid 110 ; val_f0_rightmid 100 ;");
  target.SetFloat("val_duration_left", 0.05f * exact);
  target.SetFloat("val_duration_right", 0.052f);
  const float cost = UnitTargetCost(costs_, attributes_, "k-a", unit, target, &diag);
  EXPECT_NEAR(diag.Get("f0_cost").AsFloat(), 10 * 0.02f + 20 * 0.04f, 1e-5f);
  EXPECT_NEAR(diag.Get("dur_cost").AsFloat(), std::log(exact), 1e-4f);
  EXPECT_NEAR(cost, 1.0f + 0.1f, 1e-4f);
}

// Each phone of the base type is tested for every class, a vowel for the sonorant classes too: a
// voice whose phone set lacks a class hears of it for both phones, vowels or not.
TEST_F(CostSetTest, UnitCostsTestEveryPhoneForTheSonorantClasses) {
  Load("unit_scoring 1 ;");
  std::string defs = test_support::kTestVoicePhoneDefs;
  const std::string lateral = "phone_defs.lateral { \"l\" } ;";
  ASSERT_NE(defs.find(lateral), std::string::npos);
  defs.erase(defs.find(lateral), lateral.size());
  LinguisticAttributes no_laterals;
  ASSERT_TRUE(no_laterals.CompilePhoneDefs(ParseParams(defs)));
  UnitHead unit{};
  unit.duration_left_ms = 50;
  unit.duration_right_ms = 50;
  const TreeMap target = ParseParams(
      "val_f0_leftmid 0 ; val_f0_rightmid 0 ; val_duration_left 0.05 ; val_duration_right 0.05 ;");
  EngineLogCapture log;
  UnitTargetCost(costs_, no_laterals, "a-a", unit, target, nullptr);
  const std::string text = log.Take();
  const std::string line = "Missing feature definition in phone_def: lateral";
  int count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  EXPECT_EQ(count, 2) << text;
}

TEST(CostSetInitializeTest, JoinWeightsAreRequiredAndDunmorrReadsNoModelWeights) {
  LinguisticAttributes attributes;
  CostFunctionSetManhattan costs;
  EngineLogCapture log;
  EXPECT_FALSE(costs.Initialize(ParseParams("target_cost_method \"manhattan\" ;"), &attributes));
  EXPECT_NE(log.Take().find("Join function details not specified"), std::string::npos);
  const std::string join = test_support::kManhattanCostParams;
  EXPECT_FALSE(
      costs.Initialize(ParseParams(join + "target_cost_method \"dunmorr\" ;"), &attributes));
  EXPECT_NE(log.Take().find("Target weights details not specified"), std::string::npos);
  EXPECT_TRUE(costs.Initialize(
      ParseParams(join + "target_cost_method \"dunmorr\" ; target_weights.mfc 1 ;"), &attributes));
  EXPECT_NE(log.Take().find("Dunmorr should not have any target_function defined"),
            std::string::npos);
  EXPECT_EQ(costs.join.join_add, 0.5f);
  EXPECT_EQ(costs.join.obstruent_mfc_weight, 0.5f);
  EXPECT_EQ(costs.flat[0], 0.0f);  // No model weights were read.
}

template <typename Voice>
class JoinCostTest : public testing::Test {};
using FastVoices = testing::Types<DUnitSelectionVoice, DIUnitSelectionVoice>;
TYPED_TEST_SUITE(JoinCostTest, FastVoices);

TYPED_TEST(JoinCostTest, SilenceIsFreeAndEqualUnitsPayOnlyTheConstant) {
  const TreeMap params = test_support::SearchVoiceParams();
  auto mapped = test_support::MakeSearchVoice<TypeParam>({}, params);
  ASSERT_NE(mapped, nullptr);
  using Traits = typename std::conditional_t<std::is_same_v<TypeParam, DUnitSelectionVoice>,
                                             DVoiceTraits, ParameterizedDIVoiceTraits<kNumMfcc>>;
  JoinCost<Traits> join(mapped->voice, params);
  join.MarkJoinPositions(*test_support::TargetsNamed({"sil-k", "a-t", "k-a", "t-a"}));
  auto previous = mapped->voice.unit(0);
  auto current = previous;
  for (int k = 0; k < kNumMfcc; ++k) current.mfc_first[k] = previous.mfc_last[k];
  current.head.f0_first = previous.head.f0_last;
  TreeMap diag;
  EXPECT_EQ(join.UnitJoinCost(previous, current, 0, &diag), 0.0f);
  EXPECT_TRUE(diag.empty());
  constexpr bool kD = std::is_same_v<TypeParam, DUnitSelectionVoice>;
  EXPECT_EQ(join.UnitJoinCost(previous, current, 1, &diag), kD ? 0.5f : 0.0f);
  current.head.f0_first = static_cast<uint16_t>(previous.head.f0_last + 10);
  if (kD) {
    EXPECT_FLOAT_EQ(join.UnitJoinCost(previous, current, 1, &diag), 0.5f + 10 * 0.01f);
    EXPECT_FLOAT_EQ(join.UnitJoinCost(previous, current, 2, &diag), 0.5f + 10 * 0.005f);
    EXPECT_EQ(diag.Get("f0").AsMap()->Get("diff").AsFloat(), 10.0f);
    EXPECT_EQ(diag.Get("mfc").AsMap()->Get("diff").AsFloat(), 0.0f);
    // A cost is the difference times the weight, then times the scale: (7 x 0.01) x 3 rounds
    // above 0.21 where 7 x (0.01 x 3) rounds below.
    const TreeMap scaled = test_support::SearchVoiceParams("join_function.unit.f0.scale 3 ;");
    auto scaled_voice = test_support::MakeSearchVoice<TypeParam>({}, scaled);
    ASSERT_NE(scaled_voice, nullptr);
    JoinCost<Traits> scaled_join(scaled_voice->voice, scaled);
    scaled_join.MarkJoinPositions(*test_support::TargetsNamed({"sil-k", "a-t"}));
    current.head.f0_first = static_cast<uint16_t>(previous.head.f0_last + 7);
    const float seven_hz = 7 * 0.01f;
    scaled_join.UnitJoinCost(previous, current, 1, &diag);
    EXPECT_EQ(diag.Get("f0").AsMap()->Get("cost").AsFloat(), seven_hz * 3.0f);
    EXPECT_EQ(diag.Get("f0").AsMap()->Get("weight").AsFloat(), 0.01f * 3.0f);
    EXPECT_EQ(scaled_join.UnitJoinCost(previous, current, 1, nullptr), 0.5f + seven_hz * 3.0f);
  } else {
    EXPECT_FLOAT_EQ(join.UnitJoinCost(previous, current, 1, nullptr), 6.0f);
    EXPECT_EQ(join.UnitJoinCost(previous, current, 2, nullptr), 2.0f);  // 10 / 4 at "k".
    for (int k = 0; k < kNumMfcc; ++k) {
      previous.mfc_last[k] = 100;
      current.mfc_first[k] = -100;
    }
    EXPECT_FLOAT_EQ(join.UnitJoinCost(previous, current, 1, nullptr), 6.0f + 91.0f);
  }
  EXPECT_EQ(join.BaseTypeJoinCost(""), 0.0f);
  EXPECT_EQ(join.BaseTypeJoinCost("k-a"), 1.5f);
  EXPECT_EQ(join.BaseTypeJoinCost("a-t"), 0.5f);
  EXPECT_EQ(join.BaseTypeJoinCost("sil-k"), 0.25f);
}

class ManhattanTargetCostTest : public testing::Test {
 protected:
  void MakeVoice(const std::string& extra, int units_per_model, int models = 3) {
    params_ = test_support::SearchVoiceParams(extra);
    test_support::SearchVoiceShape shape;
    shape.basetypes = {"k-a", "a-t", "sil-sil"};
    shape.models_per_basetype = models;
    shape.units_per_model = units_per_model;
    mapped_ = test_support::MakeSearchVoice<DUnitSelectionVoice>(shape, params_);
    ASSERT_NE(mapped_, nullptr);
  }
  std::unique_ptr<LinguisticUtterance> Scored(const std::vector<std::string>& names,
                                              const std::function<void(TreeMap&)>& set = {}) {
    auto utterance = test_support::TargetsNamed(names);
    if (set) set(utterance->specifications().head()->features());
    mapped_->voice.PrepareTargets(utterance.get(), mapped_->voice.attributes());
    EXPECT_TRUE(ManhattanTargetCostD(mapped_->voice, params_).ComputeD(utterance.get()));
    return utterance;
  }
  TreeMap params_;
  std::unique_ptr<test_support::MappedVoice<DUnitSelectionVoice>> mapped_;
};

TEST_F(ManhattanTargetCostTest, TheCutoffIsTheFirstModelPastTheUnitBudget) {
  MakeVoice("", 40);
  auto utterance = Scored({"k-a"});
  const TreeMap& features = utterance->specifications().head()->features();
  const Scores scores = ReadScores(features.Get(kModelScoresKey));
  ASSERT_EQ(scores.size(), 3u);
  // Equal scores keep the base type's order.
  EXPECT_EQ(scores[0].id, 0);
  EXPECT_EQ(scores[2].id, 2);
  EXPECT_EQ(features.Get(kModelCutoffKey).AsInt(), 3);
  MakeVoice("", 40, 2);
  EXPECT_EQ(Scored({"k-a"})->specifications().head()->features().Find(kModelCutoffKey), nullptr);
}

// Models that differ from the target in their stresses score the flat stress weight (3) for each
// difference, times the distance scale, and come out cheapest first, equal scores in the base
// type's order. The diagnostics follow that order, each unit's record under its own model's.
TEST_F(ManhattanTargetCostTest, ModelScoresAscendWithTheirDistances) {
  params_ =
      test_support::SearchVoiceParams("target_distance_scale 2 ; diag true ; unit_scoring true ;");
  test_support::SearchVoiceShape shape;
  shape.basetypes = {"k-a"};
  shape.models_per_basetype = 4;
  shape.units_per_model = 2;
  FlexibleInventory flexible;
  test_support::FillSearchInventory(shape, &flexible);
  const std::pair<const char*, const char*> kStresses[] = {
      {"1", "1"}, {"0", "0"}, {"1", "0"}, {"0", "0"}};
  for (int m = 0; m < 4; ++m) {
    TreeMap& features = flexible.models.features(m);
    features.SetString("left+segment+this+stress", kStresses[m].first);
    features.SetString("right+segment+this+stress", kStresses[m].second);
    flexible.models.at(m).set_features(&features);
  }
  mapped_ = test_support::CompileAndMap<DUnitSelectionVoice>(flexible, params_);
  ASSERT_NE(mapped_, nullptr);
  auto utterance = Scored({"k-a"}, [](TreeMap& f) {
    TreeMap* target = f.GetOrCreateSubMap("mf");
    target->SetString("left+segment+this+stress", "0");
    target->SetString("right+segment+this+stress", "0");
  });
  const Scores scores =
      ReadScores(utterance->specifications().head()->features().Get(kModelScoresKey));
  ASSERT_EQ(scores.size(), 4u);
  const int kIds[] = {1, 3, 2, 0};
  const float kScores[] = {0, 0, 6, 12};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(scores[i].id, kIds[i]) << i;
    EXPECT_EQ(scores[i].score, kScores[i]) << i;
  }

  const TreeMap& features = utterance->specifications().head()->features();
  const ScoreRecords records = ReadScoreRecords(features.Get(kModelScoresDiagKey));
  ASSERT_EQ(records.size(), 4u);
  size_t units = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].id, kIds[i]) << i;
    const DModel& model = mapped_->voice.model(kIds[i]);
    ASSERT_EQ(records[i].units.size(), 2u) << i;
    for (const ScoreRecord& unit : records[i].units) {
      EXPECT_GE(unit.id, static_cast<int32_t>(model.first_unit_id)) << i;
      EXPECT_LT(unit.id, static_cast<int32_t>(model.first_unit_id + model.num_unit_ids)) << i;
    }
    units += records[i].units.size();
  }
  EXPECT_EQ(units, ReadScores(features.Get(kUnitScoresKey)).size());
}

using ManhattanTargetCostDeathTest = ManhattanTargetCostTest;

TEST_F(ManhattanTargetCostDeathTest, ATargetWithoutANameOrParamsWithoutAScaleEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool in_params : {false, true}) {
    const std::string key = in_params ? "target_distance_scale" : "name";
    SCOPED_TRACE(key);
    MakeVoice("", 2);
    auto utterance = test_support::TargetsNamed({"k-a", "a-t"});
    (in_params ? params_ : utterance->specifications().ItemAt(1)->features()).Erase(key);
    mapped_->voice.PrepareTargets(utterance.get(), mapped_->voice.attributes());
    const ManhattanTargetCostD cost(mapped_->voice, params_);
    EXPECT_DEATH(LoggingToStderr([&] { cost.ComputeD(utterance.get()); }),
                 "Feature '" + key + "' not defined!");
  }
}

TEST_F(ManhattanTargetCostTest, MissingBaseTypesFallBackAndAreMuted) {
  MakeVoice("", 2);
  EngineLogCapture log;
  auto utterance = Scored({"sil-sil", "n-o"});
  const LinguisticItem* silence = utterance->specifications().head();
  EXPECT_TRUE(silence->features().GetBoolAtPath("voicemod_command.mute"));
  const LinguisticItem* missing = silence->next();
  EXPECT_TRUE(missing->features().GetBoolAtPath("voicemod_command.mute"));
  EXPECT_EQ(ReadScores(missing->features().Get(kModelScoresKey))[0].id, 0);  // "k-a"'s models.
  EXPECT_NE(log.Take().find("Trying to get Basetype n-o, not in voice, using k-a instead"),
            std::string::npos);
  MakeVoice("suppress_missing_basetype_warning true ;", 2);
  Scored({"n-o"});
  EXPECT_EQ(log.Take().find("Trying to get Basetype"), std::string::npos);
  // With a fallback map, a related diphone that the voice has stands in.
  MakeVoice("phoneme_fallback_map.n { \"k\" } ; phoneme_fallback_map.o { \"a\" } ;", 2);
  auto fallback = Scored({"n-o"});
  EXPECT_NE(log.Take().find("using fallback k-a instead"), std::string::npos);
  EXPECT_FALSE(
      fallback->specifications().head()->features().GetBoolAtPath("voicemod_command.mute"));
  // A name that is no diphone has no alternatives: the default stands in, muted.
  auto no_diphone = Scored({"no"});
  const std::string lines = log.Take();
  EXPECT_NE(lines.find("Current unit is not a diphone (no)"), std::string::npos);
  EXPECT_NE(lines.find("Diphone fallback failed"), std::string::npos);
  EXPECT_NE(lines.find("Trying to get Basetype no, not in voice, using k-a instead"),
            std::string::npos);
  EXPECT_TRUE(
      no_diphone->specifications().head()->features().GetBoolAtPath("voicemod_command.mute"));
}

TEST_F(ManhattanTargetCostTest, UnitScoringWalksTheModelsTheSearchWillUse) {
  MakeVoice("unit_scoring true ; num_search_units 2 ;", 2);
  // Without "uf" every unit scores what its model does; the cutoff (2 models) limits the units.
  auto cut = Scored({"k-a"});
  const Scores units = ReadScores(cut->specifications().head()->features().Get(kUnitScoresKey));
  EXPECT_EQ(units.size(), 4u);
  for (const Score& unit : units) EXPECT_EQ(unit.score, 0.0f);
  // An include list lifts the cutoff.
  auto included = Scored({"k-a"}, [](TreeMap& f) {
    f.SetVal("unit_include", Val(std::vector<int32_t>{5, 0}));
  });
  const Scores some = ReadScores(included->specifications().head()->features().Get(kUnitScoresKey));
  ASSERT_EQ(some.size(), 2u);
  EXPECT_EQ(some[0].id, 0);
  EXPECT_EQ(some[1].id, 5);
}

TEST_F(ManhattanTargetCostTest, DiagnosticsExplainEveryModel) {
  MakeVoice("diag true ; target_distance_scale 2 ;", 2);
  auto utterance = Scored({"a-t"});
  const ScoreRecords records =
      ReadScoreRecords(utterance->specifications().head()->features().Get(kModelScoresDiagKey));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].id, 4);
  ASSERT_TRUE(records[1].costs.has_value());
  EXPECT_EQ(records[1].costs->size(), 20u);
  EXPECT_EQ(records[1].model_scale_factor, 2.0f);
}

}  // namespace
// The fatal line of a missing key, as a death test's pattern: the feature keys hold "+".
std::string MissingKeyLine(std::string key) {
  ReplaceAll(key, "+", "\\+");
  return "Feature '" + key + "' not defined!";
}

// The map at a dotted path ("" for `params` itself).
TreeMap* SubMapAt(TreeMap* params, const std::string& path) {
  for (const std::string& head : SplitString(path, '.')) params = params->GetOrCreateSubMap(head);
  return params;
}

TEST(CostSetInitializeTest, AnyNonZeroUnitScoringReadsTheUnitWeights) {
  const struct {
    const char* setting;
    bool reads_unit_weights;
  } cases[] = {{"", false},
               {"unit_scoring 0 ;", false},
               {"unit_scoring 1 ;", true},
               {"unit_scoring 256 ;", true},
               {"unit_scoring true ;", true}};
  EngineLogCapture log;
  for (const auto& [setting, reads_unit_weights] : cases) {
    const TreeMap params = test_support::SearchVoiceParams(setting);
    LinguisticAttributes attributes;
    ASSERT_TRUE(attributes.CompilePhoneDefs(params));
    CostFunctionSetManhattan costs;
    EXPECT_TRUE(costs.Initialize(params, &attributes)) << setting;
    EXPECT_EQ(costs.unit.vowel_dur, reads_unit_weights ? 2.0f : 0.0f) << setting;
    log.Take();
  }
}

// A section that holds a plain value where the costs look for a map is refused with the voice.
TEST(CostSetInitializeTest, ASectionOfAnotherKindFailsTheLoad) {
  const TreeMap complete = test_support::SearchVoiceParams("unit_scoring 1 ;");
  LinguisticAttributes attributes;
  ASSERT_TRUE(attributes.CompilePhoneDefs(complete));
  const struct {
    const char* map;
    const char* key;
  } replaced[] = {{"join_function", "unit"},
                  {"target_function", "model"},
                  {"target_function", "unit"},
                  {"target_function.model", "right+segment+next+poa"},
                  {"target_function.model.joint+segment+this+phon_pos", "sub"}};
  EngineLogCapture log;
  for (const auto& [map, key] : replaced) {
    TreeMap params = complete;
    TreeMap* parent = SubMapAt(&params, map);
    parent->SetFloat(key, 1.0f);
    CostFunctionSetManhattan costs;
    EXPECT_FALSE(costs.Initialize(params, &attributes)) << key;
    EXPECT_NE(log.Take().find("Feature '" + std::string(key) + "' is not a map!"),
              std::string::npos)
        << key;
  }
}

// Without one of the settings that the costs read, the process ends with the key's name; only a
// voice without "join_function", or a dunmorr voice without "target_weights", is refused.
TEST(CostSetInitializeDeathTest, AMissingMethodOrWeightEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TreeMap complete = test_support::SearchVoiceParams("unit_scoring 1 ;");
  LinguisticAttributes attributes;
  ASSERT_TRUE(attributes.CompilePhoneDefs(complete));
  const struct {
    const char* map;  // Dotted path of the map that loses `key`.
    const char* key;
  } removed[] = {{"", "target_cost_method"},
                 {"join_function", "join_add"},
                 {"join_function.unit.mfc.sub", "obstruent_mfc"},
                 {"join_function.unit", "duration"},
                 {"", "target_function"},
                 {"target_function", "model"},
                 {"target_function.model.left+segment+this+word_type", "scale"},
                 {"target_function.model", "right+segment+next+manner"},
                 {"target_function.model.left+segment+prev+voicing", "scale"},
                 {"target_function.model.left+segment+prev+voicing", "sub"},
                 {"target_function.model.joint+segment+this+phon_pos", "scale"},
                 {"target_function.model.joint+segment+this+phon_pos", "sub"},
                 {"target_function", "unit"},
                 {"target_function.unit.threshold_ddur", "scale"}};
  for (const auto& [map, key] : removed) {
    SCOPED_TRACE(std::string(map) + " " + key);
    TreeMap params = complete;
    TreeMap* parent = SubMapAt(&params, map);
    ASSERT_TRUE(parent->Contains(key));
    parent->Erase(key);
    CostFunctionSetManhattan costs;
    EXPECT_DEATH(LoggingToStderr([&] { costs.Initialize(params, &attributes); }),
                 MissingKeyLine(key));
  }
}

// A non-empty target lacking a prosody value, and a join at a phone whose manner has no
// base-type cost, end the process with the key's name.
TEST(UnitCostDeathTest, AMissingTargetValueOrBaseTypeCostEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TreeMap params = test_support::SearchVoiceParams("unit_scoring 1 ;");
  LinguisticAttributes attributes;
  ASSERT_TRUE(attributes.CompilePhoneDefs(params));
  CostFunctionSetManhattan costs;
  ASSERT_TRUE(costs.Initialize(params, &attributes));
  UnitHead unit{};
  unit.duration_left_ms = 50;
  unit.duration_right_ms = 50;
  for (const char* key :
       {"val_f0_leftmid", "val_f0_rightmid", "val_duration_left", "val_duration_right"}) {
    TreeMap target = ParseParams(
        "val_f0_leftmid 0 ; val_f0_rightmid 0 ; val_duration_left 0.05 ; "
        "val_duration_right 0.05 ;");
    target.Erase(key);
    EXPECT_DEATH(
        LoggingToStderr([&] { UnitTargetCost(costs, attributes, "k-a", unit, target, nullptr); }),
        "Feature '" + std::string(key) + "' not defined!");
  }

  TreeMap without_stops = params;
  without_stops.GetOrCreateSubMap("join_function")->GetOrCreateSubMap("base_type")->Erase("stop");
  auto mapped = test_support::MakeSearchVoice<DUnitSelectionVoice>({}, without_stops);
  ASSERT_NE(mapped, nullptr);
  const JoinCost<DVoiceTraits> join(mapped->voice, without_stops);
  EXPECT_EQ(join.BaseTypeJoinCost("a-t"), 0.5f);
  EXPECT_DEATH(LoggingToStderr([&] { join.BaseTypeJoinCost("k-a"); }),
               "Feature 'stop' not defined!");
}

}  // namespace speech::fenra
