#include "vocalis/synthesis/unit_selection/dunmorr/dunmorr_target_cost.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/linguistic/utterance_maker.h"
#include "tests/support/unit_selection/search_voice.h"
#include "vocalis/synthesis/unit_selection/cost/scores.h"
#include "vocalis/synthesis/unit_selection/dunmorr/intrusive_heap.h"

namespace speech::fenra {
namespace {

using ::testing::HasSubstr;

struct Item {
  int key = 0;
  int index = 0;
  int heap_position = -1;
};
struct ItemBefore {
  bool operator()(const Item& a, const Item& b) const {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
  }
};

TEST(IntrusiveHeapTest, KeepsTheSmallestOnTopThroughChangesAndRemovals) {
  std::mt19937 random(3);
  std::vector<Item> items(200);
  IntrusiveHeap<Item, ItemBefore> heap;
  for (int i = 0; i < 200; ++i) {
    items[i] = {static_cast<int>(random() % 50), i};
    heap.Push(&items[i]);
  }
  // Change and remove some at random, then drain in order.
  for (int round = 0; round < 300; ++round) {
    Item& item = items[random() % 200];
    if (!heap.Contains(&item)) continue;
    if (round % 3 == 0) {
      heap.Remove(&item);
      EXPECT_FALSE(heap.Contains(&item));
    } else {
      item.key = static_cast<int>(random() % 50);
      heap.Adjust(&item);
    }
  }
  std::vector<Item> expected;
  for (const Item& item : items) {
    if (item.heap_position != -1) expected.push_back(item);
  }
  std::sort(expected.begin(), expected.end(), ItemBefore());
  for (const Item& next : expected) {
    Item* top = heap.Top();
    EXPECT_EQ(top->index, next.index);
    heap.Remove(top);
  }
  EXPECT_TRUE(heap.empty());
}

TEST(PdfDistanceTableTest, PackedTablesReadTheUpperTriangleBothWays) {
  // Four distributions: the pairs (0,1) (0,2) (0,3) (1,2) (1,3) (2,3), then the diagonal.
  const PdfDistanceTable packed{{1, 2, 3, 4, 5, 6, 0.5f}, 0, 4, true, 6};
  PdfDistanceTable full{std::vector<float>(16), 4, 4, false, 0};
  const float kPairs[4][4] = {{0.5f, 1, 2, 3}, {1, 0.5f, 4, 5}, {2, 4, 0.5f, 6}, {3, 5, 6, 0.5f}};
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) {
      full.values[a * 4 + b] = kPairs[a][b];
      EXPECT_EQ(packed.Distance(a, b), kPairs[a][b]) << a << b;
      EXPECT_EQ(full.Distance(a, b), kPairs[a][b]);
    }
  }
  EXPECT_EQ(packed.Distance(4, 0), -1);
  EXPECT_EQ(full.Distance(0, -1), -1);
}

constexpr int kStates = 3;
constexpr int kPdfs = 6;

// A DI voice of two base types with twelve models each, and dunmorr data over it: random
// distributions per model, random whole-number distances (so that totals tie), and targets that
// the label's text chooses.
class DunmorrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::SearchVoiceShape shape;
    shape.basetypes = {"k-a", "a-t"};
    shape.models_per_basetype = 12;
    shape.units_per_model = 3;
    params_ = test_support::SearchVoiceParams(R"(cost_function_set "DI" ;
        dunmorr.model_score_type 0 ; dunmorr.use_prosody_for_silences false ;
        target_weights.stream_weights.track_mfc 1.5 ; target_weights.stream_weights.track_f0 0.5 ;
        target_weights.stream_weights.track_dur 2 ; )");
    voice_ = test_support::MakeSearchVoice<DIUnitSelectionVoice>(shape, params_);
    ASSERT_NE(voice_, nullptr);
    std::mt19937 random(11);
    data_.model_set.num_states = kStates;
    data_.streams = {kTrackMfc, kTrackF0, kTrackDuration};
    data_.slot_position = {0, 1, 4, 2, 3};  // Slots 0 (duration), 1 (mfc) and 3 (f0) are used.
    data_.model_set.trees = [](const std::string& label, int slot, int state) {
      return static_cast<int>((label.size() * 7 + slot * 3 + state) % kPdfs);
    };
    for (int m = 0; m < voice_->voice.NumModels(); ++m) {
      std::vector<int32_t> pdfs(5 * kStates);
      for (int32_t& pdf : pdfs) pdf = static_cast<int32_t>(random() % kPdfs);
      data_.model_pdfs[m] = pdfs;
    }
    for (const int stream : data_.streams) {
      for (int s = 0; s < kStates; ++s) {
        PdfDistanceTable table;
        table.count = kPdfs;
        table.packed = (stream + s) % 2 == 0;
        if (table.packed) {
          table.values.resize(kPdfs * (kPdfs - 1) / 2 + 1);
          table.diagonal_index = static_cast<int>(table.values.size()) - 1;
        } else {
          table.stride = kPdfs;
          table.values.resize(kPdfs * kPdfs);
        }
        for (float& value : table.values) value = static_cast<float>(random() % 4);
        data_.distances[{stream, s}] = table;
      }
    }
    data_.basetype_weights = {{"k-a", {0.1f, 0.5f, 0.2f}}, {"a-t", {0.3f, 0.3f, 0.3f}}};
  }

  // Two targets, "k-a" and "a-t", with labels of different lengths.
  std::unique_ptr<LinguisticUtterance> Targets() const {
    auto utterance = test_support::TargetsNamed({"k-a", "a-t"});
    utterance->specifications().head()->features().SetString("hmm_label", "x^k-a+t=y");
    utterance->specifications().tail()->features().SetString("hmm_label", "k^a-t+sil=z@1");
    return utterance;
  }

  // Every candidate scored in full, best first (ties by candidate order), and the cut that the
  // unit budget makes.
  Scores FullScoring(const LinguisticItem& item, const TreeMap& params, bool* cut) const {
    const BaseType& type = *voice_->voice.FindBasetype(item.name());
    const TreeMap& dunmorr = *params.Find("dunmorr")->AsMap();
    const int distance_type = static_cast<int>(dunmorr.Get("model_score_type").AsInt());
    const Val* mismatch_value = dunmorr.Find("triphone_mismatch_cost");
    const float mismatch = mismatch_value != nullptr ? mismatch_value->AsFloat() : 0.0f;
    const std::string label = item.GetString("hmm_label");
    const float weights[5] = {1.5f, 1, 0.5f, 2, 1};
    std::vector<std::pair<Score, int>> all;
    for (size_t j = 0; j < type.models.size(); ++j) {
      const int model = type.models[j];
      float total = 0;
      for (int s = 0; s < kStates; ++s) {
        float state_total = 0;
        for (const int stream : data_.streams) {
          const int slot = DunmorrStreamSlot(stream);
          const int candidate = data_.model_pdfs.at(model)[data_.slot_position[slot] * kStates + s];
          const int target = data_.model_set.LookupPdf(label, slot, s);
          const PdfDistanceTable& table = data_.distances.at({stream, s});
          float value = table.Distance(candidate, target);
          if (distance_type == 3) value += table.Distance(target, candidate);
          float weighted = value * weights[stream];
          if (data_.basetype_weighting && stream != kTrackDuration) {
            weighted /= 1.0f - data_.basetype_weights.at(type.name())[s];
          }
          state_total += weighted;
        }
        total += state_total;
      }
      if (mismatch != 0 &&
          !DunmorrTargetCost::ContextMatches(item.features(), voice_->voice.model(model),
                                             voice_->voice.diphone_units(),
                                             voice_->voice.attributes().phone_mapping())) {
        total += mismatch;
      }
      all.push_back({{model, total}, static_cast<int>(j)});
    }
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
      return a.first.score != b.first.score ? a.first.score < b.first.score : a.second < b.second;
    });
    const Val* pruning = dunmorr.Find("model_pruning");
    const Val* budget = params.Find("num_search_units");
    const uint64_t min_units = pruning ? pruning->AsMap()->Get("min_units").AsInt() : 0;
    const uint64_t max_units = pruning  ? pruning->AsMap()->Get("max_units").AsInt()
                               : budget ? budget->AsInt()
                                        : 100;
    const float max_score = pruning ? pruning->AsMap()->Get("max_score").AsFloat() : 0;
    Scores scores;
    uint64_t covered = 0;
    *cut = false;
    for (const auto& [score, index] : all) {
      scores.push_back(score);
      covered += voice_->voice.model(score.id).num_unit_ids;
      if ((pruning && covered > min_units && score.score > max_score) ||
          (covered > max_units && score.score > 0)) {
        *cut = true;
        break;
      }
    }
    return scores;
  }

  TreeMap params_;
  std::unique_ptr<test_support::MappedVoice<DIUnitSelectionVoice>> voice_;
  DunmorrData data_;
  EngineLogCapture log_;
};

TEST_F(DunmorrTest, BestFirstScoringEqualsFullScoring) {
  const struct {
    const char* params;
    bool weighting;
  } kCases[] = {
      {"", false},
      {"dunmorr.model_score_type 3 ;", false},
      {"dunmorr.model_score_type 1 ;", true},
      {"num_search_units 10 ;", false},
      {"num_search_units 10 ; dunmorr.model_score_type 3 ;", true},
      {"dunmorr.triphone_mismatch_cost 2.5 ;", false},
      {"dunmorr.model_pruning.max_score 6 ; dunmorr.model_pruning.min_units 4 ;"
       " dunmorr.model_pruning.max_units 30 ;",
       false},
  };
  int cuts = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.params);
    TreeMap params = params_;
    TreeMap::ParseDefinitions(c.params, &params);
    data_.basetype_weighting = c.weighting;
    auto utterance = Targets();
    DunmorrTargetCost cost(voice_->voice, data_, params);
    ASSERT_TRUE(cost.Compute(utterance.get())) << log_.Take();
    for (const LinguisticItem* item = utterance->specifications().head(); item != nullptr;
         item = item->next()) {
      bool cut = false;
      const Scores expected = FullScoring(*item, params, &cut);
      const Scores scores = ReadScores(item->features().Get(kModelScoresKey));
      ASSERT_EQ(scores.size(), expected.size());
      for (size_t i = 0; i < scores.size(); ++i) {
        EXPECT_EQ(scores[i].id, expected[i].id) << i;
        EXPECT_FLOAT_EQ(scores[i].score, expected[i].score) << i;
      }
      EXPECT_EQ(item->Has(kModelCutoffKey), cut);
      cuts += cut;
      if (cut) {
        EXPECT_EQ(item->features().Get(kModelCutoffKey).AsInt(), scores.size());
      }
      EXPECT_TRUE(ReadScores(item->features().Get(kUnitScoresKey)).empty());
    }
  }
  // The budget and the pruning limits cut some of the lists.
  EXPECT_GE(cuts, 4);
}

TEST_F(DunmorrTest, DiagnosticsExplainEachListedScoreAndScalingKeepsTheOrder) {
  TreeMap params = params_;
  TreeMap::ParseDefinitions("diag true ; num_search_units 10 ;", &params);
  auto plain = Targets();
  ASSERT_TRUE(DunmorrTargetCost(voice_->voice, data_, params).Compute(plain.get()));
  const LinguisticItem& item = *plain->specifications().head();
  const Scores scores = ReadScores(item.features().Get(kModelScoresKey));
  const ScoreRecords records = ReadScoreRecords(item.features().Get(kModelScoresDiagKey));
  ASSERT_EQ(records.size(), scores.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].id, scores[i].id);
    EXPECT_EQ(records[i].score, scores[i].score);
    ASSERT_TRUE(records[i].costs.has_value());
    const float streams = records[i].costs->Get("track_mfc").AsFloat() +
                          records[i].costs->Get("track_f0").AsFloat() +
                          records[i].costs->Get("track_dur").AsFloat();
    EXPECT_FLOAT_EQ(streams, scores[i].score);
  }

  TreeMap::ParseDefinitions("target_distance_scale 2 ;", &params);
  auto scaled = Targets();
  ASSERT_TRUE(DunmorrTargetCost(voice_->voice, data_, params).Compute(scaled.get()));
  const LinguisticItem& scaled_item = *scaled->specifications().head();
  const Scores doubled = ReadScores(scaled_item.features().Get(kModelScoresKey));
  ASSERT_EQ(doubled.size(), scores.size());
  for (size_t i = 0; i < scores.size(); ++i) {
    EXPECT_EQ(doubled[i].id, scores[i].id);
    EXPECT_FLOAT_EQ(doubled[i].score, 2 * scores[i].score);
  }
  EXPECT_EQ(scaled_item.features().Get(kModelCutoffKey).AsInt(),
            item.features().Get(kModelCutoffKey).AsInt());
}

TEST_F(DunmorrTest, ZeroScoresNeverSpendTheBudget) {
  for (auto& [key, table] : data_.distances) std::fill(table.values.begin(), table.values.end(), 0);
  TreeMap params = params_;
  TreeMap::ParseDefinitions("num_search_units 1 ;", &params);
  auto utterance = Targets();
  ASSERT_TRUE(DunmorrTargetCost(voice_->voice, data_, params).Compute(utterance.get()));
  const LinguisticItem& item = *utterance->specifications().head();
  EXPECT_EQ(ReadScores(item.features().Get(kModelScoresKey)).size(), 12u);
  EXPECT_FALSE(item.Has(kModelCutoffKey));
}

TEST_F(DunmorrTest, ItemsThatCannotBeScoredAreReported) {
  {
    TreeMap params = params_;
    params.Erase("unit_type");
    auto utterance = Targets();
    EXPECT_FALSE(DunmorrTargetCost(voice_->voice, data_, params).Compute(utterance.get()));
    EXPECT_THAT(log_.Take(), HasSubstr("No unit_type in params"));
  }
  {
    // The items before the one without a label keep their scores.
    auto utterance = Targets();
    utterance->specifications().tail()->features().Erase("hmm_label");
    EXPECT_FALSE(DunmorrTargetCost(voice_->voice, data_, params_).Compute(utterance.get()));
    EXPECT_THAT(log_.Take(), HasSubstr("HMM specification is missing"));
    EXPECT_FALSE(
        ReadScores(utterance->specifications().head()->features().Get(kModelScoresKey)).empty());
  }
  {
    // A model without distributions leaves the item without candidates.
    data_.model_pdfs.erase(voice_->voice.FindBasetype("a-t")->models[3]);
    auto utterance = Targets();
    EXPECT_TRUE(DunmorrTargetCost(voice_->voice, data_, params_).Compute(utterance.get()));
    EXPECT_THAT(log_.Take(), HasSubstr("Cannot find packed HMM model"));
    EXPECT_TRUE(
        ReadScores(utterance->specifications().tail()->features().Get(kModelScoresKey)).empty());
    // The item's remaining steps still run after the selection ended early.
    TreeMap params = params_;
    params.SetBool("unit_scoring", true);
    EXPECT_TRUE(DunmorrTargetCost(voice_->voice, data_, params).Compute(utterance.get()));
    const std::string lines = log_.Take();
    EXPECT_THAT(lines, HasSubstr("Cannot find packed HMM model"));
    int refusals = 0;
    for (size_t at = lines.find("Unit scoring is not supported"); at != std::string::npos;
         at = lines.find("Unit scoring is not supported", at + 1)) {
      ++refusals;
    }
    EXPECT_EQ(refusals, utterance->specifications().Length());  // Also for the unscored item.
  }
  {
    // A base type the voice lacks, without a fallback, is scored as the voice's first.
    auto utterance = Targets();
    utterance->specifications().tail()->features().SetString("name", "t-o");
    EXPECT_TRUE(DunmorrTargetCost(voice_->voice, data_, params_).Compute(utterance.get()));
    EXPECT_THAT(log_.Take(), HasSubstr("Basetype not found 't-o', fallback disabled."));
    const Scores scores =
        ReadScores(utterance->specifications().tail()->features().Get(kModelScoresKey));
    ASSERT_FALSE(scores.empty());
    EXPECT_LT(scores[0].id, 12);  // A model of "k-a".
  }
  {
    // A distance that cannot be read drops its candidate instead of counting as a gain.
    data_.distances[{kTrackF0, 1}].count = 2;
    auto utterance = Targets();
    EXPECT_TRUE(DunmorrTargetCost(voice_->voice, data_, params_).Compute(utterance.get()));
    EXPECT_THAT(log_.Take(), HasSubstr("failed to lookup KL PDF score"));
    for (const Score& score :
         ReadScores(utterance->specifications().head()->features().Get(kModelScoresKey))) {
      EXPECT_GE(score.score, 0);
    }
  }
}

TEST_F(DunmorrTest, ContextMatchesComparesTheNeighbouringPhones) {
  DModel model;
  model.Clear();
  const BidirectionalMap<short>& phones = voice_->voice.attributes().phone_mapping();
  model.features[1] = static_cast<uint8_t>(phones.Lookup("k"));   // Left context.
  model.features[12] = static_cast<uint8_t>(phones.Lookup("t"));  // Right context.
  TreeMap features;
  features.GetOrCreateSubMap("mf")->SetString("left+segment+prev+name", "k");
  features.GetOrCreateSubMap("mf")->SetString("right+segment+next+name", "t");
  EXPECT_TRUE(DunmorrTargetCost::ContextMatches(features, model, true, phones));
  EXPECT_FALSE(DunmorrTargetCost::ContextMatches(features, model, false, phones));
  features.GetOrCreateSubMap("mf")->SetString("right+segment+next+name", "a");
  EXPECT_FALSE(DunmorrTargetCost::ContextMatches(features, model, true, phones));
}

TEST_F(DunmorrTest, SilencesGetTheirModelsDuration) {
  // Means 2.4, 3.3, 1.6 frames round with their carry to 2, 4 and 1: 7 frames of 5 ms.
  data_.model_set.duration_pdfs = {{{2.4f, 1}, {3.3f, 1}, {1.6f, 1}}, {{1, 1}, {1, 1}, {1, 1}}};
  data_.model_set.duration_leaf = [](const std::string& label) {
    return label.find("__sil+") != std::string::npos ? 1 : 2;
  };
  TreeMap params = params_;
  TreeMap::ParseDefinitions("dunmorr.use_prosody_for_silences true ;", &params);
  DunmorrTargetCost cost(voice_->voice, data_, params);
  EXPECT_FLOAT_EQ(cost.ModelDuration("a^sil-sil__sil+k"), 0.035f);
  EXPECT_FLOAT_EQ(cost.ModelDuration("k"), 0.015f);

  auto utterance = test_support::MakeUtterance("sil: sil | cat: k a t | sil: sil");
  const char* kLabels[] = {"x^y-sil__sil+k", "sil^k-a", "k^a-t", "a^t-sil__sil+x"};
  int i = 0;
  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next(), ++i) {
    item->features().SetString("name", i % 2 == 0 ? "k-a" : "a-t");
    item->features().SetString("hmm_label", i < 3 ? kLabels[i] : kLabels[3]);
  }
  ASSERT_EQ(i, 5);
  utterance->specifications().ItemAt(4)->features().SetString("hmm_label", kLabels[3]);
  ASSERT_TRUE(cost.Compute(utterance.get())) << log_.Take();
  // The first silence and the item after it; the last silence has no item after it.
  const std::vector<float> mean =
      utterance->words().head()->features().GetAtPath("voicemod.model_dur_mean")->AsFloatList();
  EXPECT_THAT(mean, ::testing::ElementsAre(::testing::FloatEq((0.035f + 0.015f) * 1000), 1.0f));
  EXPECT_FALSE(utterance->words().tail()->features().ContainsPath("voicemod.model_dur_mean"));

  // A mean that markup set stays.
  utterance->words().head()->features().SetAtPath("voicemod.model_dur_mean",
                                                  Val(std::vector<float>{300, 1}));
  ASSERT_TRUE(cost.Compute(utterance.get()));
  EXPECT_THAT(log_.Take(), HasSubstr("voicemod.model_dur_mean is not overwriten"));
  EXPECT_EQ(
      utterance->words().head()->features().GetAtPath("voicemod.model_dur_mean")->AsFloatList()[0],
      300);
}

}  // namespace
}  // namespace speech::fenra
