#include <gtest/gtest.h>

#include <set>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/linguistic/test_voice.h"
#include "tests/vocalis/synthesis/unit_selection/search/search_test_support.h"

namespace speech::fenra {
namespace {

template <typename Voice>
class AlternativeSearchTest : public LatticeSearchTest<Voice> {};
TYPED_TEST_SUITE(AlternativeSearchTest, FastVoices);

void Restrict(LinguisticItem* item, std::vector<int32_t> units) {
  item->features().SetVal("unit_include", Val(std::move(units)));
}

TYPED_TEST(AlternativeSearchTest, NBestStartsWithTheBestPath) {
  this->MakeVoice();
  std::mt19937 random(11);
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE(trial);
    auto utterance = RandomTargets(this->voice(), 2 + trial % 4, &random);
    typename TestFixture::Search search(this->voice(), this->params_);
    ASSERT_TRUE(search.NBestSearchLattice(utterance.get(), 3));
    const auto best = this->Best(search, *utterance);
    EXPECT_NEAR(this->Total(search, *utterance, ChosenUnits(*utterance)), best.total,
                1e-4f * best.total);
    for (const char* key : {"path_1", "path_2"}) {
      const std::vector<int> units = ChosenUnits(*utterance, key);
      EXPECT_EQ(std::count(units.begin(), units.end(), -1), 0) << key;
      EXPECT_GE(this->Total(search, *utterance, units), best.total * (1 - 1e-4f)) << key;
    }
  }
}

TYPED_TEST(AlternativeSearchTest, NBestEntersEachCandidateThroughDistinctUnits) {
  this->MakeVoice();
  auto utterance = test_support::TargetsNamed({"k-a", "a-t"});
  LinguisticItem* first = utterance->specifications().head();
  first->features().SetVal(kModelScoresKey, ScoresValue({{2, 1.0f}, {3, 2.0f}}));
  Restrict(first, {6, 9});
  first->next()->features().SetVal(kModelScoresKey, ScoresValue({{4, 1.0f}}));
  typename TestFixture::Search search(this->voice(), this->params_);
  ASSERT_TRUE(search.NBestSearchLattice(utterance.get(), 3));
  for (const auto& candidate : search.slots()[1].candidates) {
    const auto& paths = candidate.paths;
    EXPECT_NE(paths[0].back->unit->head.unit_id, paths[1].back->unit->head.unit_id);
    EXPECT_LE(paths[0].total, paths[1].total);
    EXPECT_EQ(paths[2].back, paths[1].back);
    EXPECT_EQ(paths[2].total, paths[1].total);
  }
  // One candidate a slot: the second path is the first one's padded copy.
  auto single = test_support::TargetsNamed({"k-a", "a-t"});
  single->specifications().head()->features().SetVal(kModelScoresKey, ScoresValue({{2, 1.0f}}));
  Restrict(single->specifications().head(), {7});
  single->specifications().tail()->features().SetVal(kModelScoresKey, ScoresValue({{4, 1.0f}}));
  Restrict(single->specifications().tail(), {13});
  typename TestFixture::Search again(this->voice(), this->params_);
  ASSERT_TRUE(again.NBestSearchLattice(single.get(), 2));
  EXPECT_EQ(ChosenUnits(*single, "path_0"), ChosenUnits(*single, "path_1"));
}

TYPED_TEST(AlternativeSearchTest, DistinctNBestBansEveryUnitChosenBefore) {
  // Without diagnostics: the chosen units are read from the paths' own unit features.
  for (const char* settings : {"", "diag true ;"}) {
    SCOPED_TRACE(settings);
    this->MakeVoice(settings);
    std::mt19937 random(13);
    for (int trial = 0; trial < 6; ++trial) {
      auto utterance = RandomTargets(this->voice(), 2 + trial % 3, &random);
      utterance->specifications().head()->features().SetVal("unit_exclude",
                                                            Val(std::vector<int32_t>{2}));
      typename TestFixture::Search search(this->voice(), this->params_);
      EngineLogCapture log;
      ASSERT_TRUE(search.DistinctNBestSearchLattice(utterance.get(), 2));
      EXPECT_EQ(log.Take().find("Could not find value"), std::string::npos);
      const std::vector<int> first = ChosenUnits(*utterance, "path_0");
      const std::vector<int> second = ChosenUnits(*utterance, "path_1");
      const std::set<int> used(first.begin(), first.end());
      EXPECT_EQ(std::count(first.begin(), first.end(), 2), 0);
      for (int unit : second) EXPECT_EQ(used.count(unit), 0u) << unit;
      // Each pass is the best path over the units it may still use.
      const auto best =
          this->Best(search, *utterance, [&used](int unit) { return used.count(unit) == 0; });
      EXPECT_NEAR(this->Total(search, *utterance, second), best.total, 1e-4f * best.total);
    }
  }
}

TYPED_TEST(AlternativeSearchTest, PruningMeasuresEachChosenUnitOrRecording) {
  // Recording and unit ids share the keys of "deltas", so each analysis runs on its own. A
  // switch counts by its presence, even when false.
  for (const bool by_recording : {false, true}) {
    SCOPED_TRACE(by_recording);
    this->MakeVoice(by_recording ? "file_pruning false ;" : "unit_pruning true ;");
    std::mt19937 random(17);
    for (int trial = 0; trial < 6; ++trial) {
      SCOPED_TRACE(trial);
      auto utterance = RandomTargets(this->voice(), 2 + trial % 3, &random);
      typename TestFixture::Search search(this->voice(), this->params_);
      ASSERT_TRUE(search.PruningSearchLattice(utterance.get()));
      const auto best = this->Best(search, *utterance);
      // "path_0" still holds the best path, not the last exclusion's.
      const std::vector<int> chosen = ChosenUnits(*utterance);
      EXPECT_NEAR(this->Total(search, *utterance, chosen), best.total, 1e-4f * best.total);
      const TreeMap& path = *utterance->specifications().head()->features().Get("path_0").AsMap();
      EXPECT_NEAR(path.Get("-1").AsFloat(), best.total, 1e-4f * best.total);
      const TreeMap& deltas = *path.Get("deltas").AsMap();
      std::set<int> removed;
      for (int unit : chosen) {
        removed.insert(by_recording ? this->voice().unit(unit).head.filename_id : unit);
      }
      EXPECT_EQ(deltas.size(), removed.size());
      for (int key : removed) {
        const auto without = this->Best(search, *utterance, [&](int u) {
          return (by_recording ? this->voice().unit(u).head.filename_id : u) != key;
        });
        EXPECT_NEAR(deltas.Get(std::to_string(key)).AsFloat(), without.total - best.total, 1e-3f)
            << key;
      }
    }
  }
}

TYPED_TEST(AlternativeSearchTest, MultiPassSearchesAgainPastIsolatedChoices) {
  this->MakeVoice();
  const TreeMap npass = test_support::ParseParams("nr_passes 2 ; chunk_size_th 1 ;");
  // Units 6 and 8 of "k-a" ; 8 and 12 follow each other in recording 0, 6 joins neither 12 nor
  // 13.
  const auto visited = [&](int32_t first_unit) {
    auto utterance = test_support::TargetsNamed({"k-a", "a-t"});
    LinguisticItem* first = utterance->specifications().head();
    first->features().SetVal(kModelScoresKey, ScoresValue({{2, 1.0f}}));
    Restrict(first, {first_unit});
    first->next()->features().SetVal(kModelScoresKey, ScoresValue({{4, 1.0f}}));
    Restrict(first->next(), {12, 13});
    typename TestFixture::Search search(this->voice(), this->params_);
    EXPECT_TRUE(search.MultiPassSearchLattice(utterance.get(), npass));
    std::vector<int> units;
    for (const auto& candidate : search.slots()[1].candidates) {
      if (candidate.visit_count > 0) units.push_back(candidate.unit->head.unit_id);
    }
    EXPECT_EQ(ChosenUnits(*utterance)[0], first_unit);
    return units;
  };
  // After 8 the run 8, 12 is searched normally and chosen again.
  EXPECT_EQ(visited(8), (std::vector<int>{12}));
  // After 6 the first choice stood alone, so the second pass takes the other unit.
  EXPECT_EQ(visited(6).size(), 2u);
}

TYPED_TEST(AlternativeSearchTest, MultiPassPassesAreBestPathsAndTheFinalOneWeighsJoinsOnly) {
  this->MakeVoice();
  std::mt19937 random(19);
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE(trial);
    auto utterance = RandomTargets(this->voice(), 2 + trial % 4, &random);
    // The first pass is a plain best path, and with one pass the final choice can only repeat it.
    typename TestFixture::Search once(this->voice(), this->params_);
    ASSERT_TRUE(
        once.MultiPassSearchLattice(utterance.get(), test_support::ParseParams("nr_passes 1 ;")));
    const std::vector<int> best = this->Best(once, *utterance).units;
    EXPECT_EQ(ChosenUnits(*utterance), best);

    // After two passes the final pass picks among the units some pass chose, by their joins
    // alone (the target cost weighs 0): the cheapest of all such choices, tried one by one.
    typename TestFixture::Search twice(this->voice(), this->params_);
    ASSERT_TRUE(
        twice.MultiPassSearchLattice(utterance.get(), test_support::ParseParams("nr_passes 2 ;")));
    std::vector<std::vector<int>> visited;
    for (const auto& slot : twice.slots()) {
      visited.emplace_back();
      for (const auto& candidate : slot.candidates) {
        if (candidate.visit_count > 0) visited.back().push_back(candidate.unit->head.unit_id);
      }
    }
    for (size_t s = 0; s < visited.size(); ++s) {
      EXPECT_NE(std::find(visited[s].begin(), visited[s].end(), best[s]), visited[s].end()) << s;
    }
    const std::vector<int> chosen = ChosenUnits(*utterance);
    for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
         item = item->next()) {
      Scores scores = ReadScores(item->features().Get(kModelScoresKey));
      for (Score& score : scores) score.score = 0.0f;
      item->features().SetVal(kModelScoresKey, ScoresValue(scores));
    }
    float cheapest = std::numeric_limits<float>::max();
    std::vector<int> choice(visited.size());
    std::function<void(size_t)> walk = [&](size_t s) {
      if (s == visited.size()) {
        cheapest = std::min(cheapest, this->Total(twice, *utterance, choice));
        return;
      }
      for (int unit : visited[s]) {
        choice[s] = unit;
        walk(s + 1);
      }
    };
    walk(0);
    for (size_t s = 0; s < chosen.size(); ++s) {
      EXPECT_NE(std::find(visited[s].begin(), visited[s].end(), chosen[s]), visited[s].end()) << s;
    }
    EXPECT_NEAR(this->Total(twice, *utterance, chosen), cheapest, 1e-4f * cheapest + 1e-5f);
  }
}

TYPED_TEST(AlternativeSearchTest, MultiPassStillKnowsItsChoicesAfterManyPasses) {
  this->MakeVoice();
  // One unit a target, chosen in every one of 256 passes.
  auto utterance = test_support::TargetsNamed({"k-a", "a-t"});
  LinguisticItem* first = utterance->specifications().head();
  first->features().SetVal(kModelScoresKey, ScoresValue({{2, 1.0f}}));
  Restrict(first, {6});
  first->next()->features().SetVal(kModelScoresKey, ScoresValue({{4, 1.0f}}));
  Restrict(first->next(), {13});
  typename TestFixture::Search search(this->voice(), this->params_);
  ASSERT_TRUE(
      search.MultiPassSearchLattice(utterance.get(), test_support::ParseParams("nr_passes 256 ;")));
  EXPECT_EQ(ChosenUnits(*utterance), (std::vector<int>{6, 13}));
}

TYPED_TEST(AlternativeSearchTest, MultiPassWithoutAPassFails) {
  // Asked for no pass: refused, with nothing written. Without saying how many, the process ends.
  this->MakeVoice();
  std::mt19937 random(41);
  auto utterance = RandomTargets(this->voice(), 3, &random);
  typename TestFixture::Search search(this->voice(), this->params_);
  EngineLogCapture log;
  EXPECT_FALSE(
      search.MultiPassSearchLattice(utterance.get(), test_support::ParseParams("nr_passes 0 ;")));
  EXPECT_NE(log.Take().find("The multi-pass search ran no pass (nr_passes 0)"), std::string::npos);
  EXPECT_EQ(utterance->specifications().head()->features().Find("path_0"), nullptr);

  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TreeMap npass = test_support::ParseParams("chunk_size_th 1 ;");
  EXPECT_DEATH(LoggingToStderr([&] { search.MultiPassSearchLattice(utterance.get(), npass); }),
               "Feature 'nr_passes' not defined!");
}

}  // namespace
}  // namespace speech::fenra
