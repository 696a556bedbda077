// What the search tests share: random lattices over the search voices, and the brute-force best
// path that every search must find.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/unit_selection/search_voice.h"
#include "vocalis/synthesis/unit_selection/cost/join_cost.h"
#include "vocalis/synthesis/unit_selection/cost/scores.h"
#include "vocalis/synthesis/unit_selection/search/unit_selection_search.h"

namespace speech::fenra {

using test_support::TraitsOf;

// A random utterance over the voice's base types, each target scoring its base type's models at
// random (best first), with records whose two components sum to each score.
inline std::unique_ptr<LinguisticUtterance> RandomTargets(const UnitSelectionVoice& voice,
                                                          int length, std::mt19937* random) {
  std::uniform_int_distribution<int> pick(0, voice.NumBasetypes() - 1);
  std::uniform_real_distribution<float> score(0.0f, 10.0f);
  std::vector<std::string> names;
  for (int i = 0; i < length; ++i) names.push_back(voice.basetype(pick(*random)).name());
  auto utterance = test_support::TargetsNamed(names);
  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    const BaseType& type = *voice.FindBasetype(item->name());
    Scores scores;
    for (int32_t model : type.models) scores.push_back({model, score(*random)});
    std::sort(scores.begin(), scores.end(),
              [](const Score& a, const Score& b) { return a.score < b.score; });
    ScoreRecords records;
    for (const Score& entry : scores) {
      ScoreRecord record;
      record.id = entry.id;
      record.score = entry.score;
      TreeMap costs;
      costs.SetFloat("first", entry.score * 0.25f);
      costs.SetFloat("second", entry.score - entry.score * 0.25f);
      record.costs = costs;
      records.push_back(record);
    }
    item->features().SetVal(kModelScoresKey, ScoresValue(scores));
    item->features().SetVal(kModelScoresDiagKey, ScoreRecordsValue(records));
  }
  return utterance;
}

// The cheapest total over every choice of one unit of each target's scored models, among units
// that `allowed` admits, found by trying them all; and that choice.
struct BruteForce {
  float total = std::numeric_limits<float>::max();
  std::vector<int> units;
};

template <typename Search, typename Voice>
float PathTotal(const Search& search, const Voice& voice,
                const JoinCost<typename TraitsOf<Voice>::Type>& join,
                const LinguisticUtterance& utterance, const std::vector<int>& units) {
  float total = 0.0f;
  int i = 0;
  for (const LinguisticItem* item = utterance.specifications().head(); item != nullptr;
       item = item->next(), ++i) {
    const int unit = units[i];
    float target = 0.0f;
    for (const Score& s : ReadScores(item->features().Get(kModelScoresKey))) {
      if (static_cast<uint32_t>(s.id) == voice.unit(unit).head.model_id) target = s.score;
    }
    total += target;
    if (i > 0) {
      total += search.ComputeJoinCost(voice.unit(units[i - 1]), voice.unit(unit), i,
                                      join.BaseTypeJoinCost(item->name()), nullptr);
    }
  }
  return total;
}

template <typename Search, typename Voice>
BruteForce BestByBruteForce(const Search& search, const Voice& voice,
                            const JoinCost<typename TraitsOf<Voice>::Type>& join,
                            const LinguisticUtterance& utterance,
                            const std::function<bool(int)>& allowed) {
  std::vector<std::vector<int>> candidates;
  for (const LinguisticItem* item = utterance.specifications().head(); item != nullptr;
       item = item->next()) {
    std::vector<int> units;
    for (const Score& s : ReadScores(item->features().Get(kModelScoresKey))) {
      const DModel& model = voice.model(s.id);
      for (uint32_t k = 0; k < model.num_unit_ids; ++k) {
        const int unit = static_cast<int>(model.first_unit_id + k);
        if (allowed(unit)) units.push_back(unit);
      }
    }
    candidates.push_back(units);
  }
  BruteForce best;
  std::vector<int> choice(candidates.size());
  std::function<void(size_t)> walk = [&](size_t i) {
    if (i == candidates.size()) {
      const float total = PathTotal(search, voice, join, utterance, choice);
      if (total < best.total) {
        best.total = total;
        best.units = choice;
      }
      return;
    }
    for (int unit : candidates[i]) {
      choice[i] = unit;
      walk(i + 1);
    }
  };
  walk(0);
  return best;
}

// The units that the items' `key` sub-maps name.
inline std::vector<int> ChosenUnits(const LinguisticUtterance& utterance,
                                    const std::string& key = "path_0") {
  std::vector<int> units;
  for (const LinguisticItem* item = utterance.specifications().head(); item != nullptr;
       item = item->next()) {
    const Val* path = item->features().Find(key);
    units.push_back(path == nullptr ? -1 : path->AsMap()->Get("unit_id").AsInt());
  }
  return units;
}

template <typename Voice>
class LatticeSearchTest : public testing::Test {
 protected:
  using Traits = typename TraitsOf<Voice>::Type;
  using Search = UnitSelectionSearch<Traits>;

  void MakeVoice(const std::string& extra = "", test_support::SearchVoiceShape shape = {}) {
    params_ = test_support::SearchVoiceParams(extra);
    mapped_ = test_support::MakeSearchVoice<Voice>(shape, params_);
    ASSERT_NE(mapped_, nullptr);
  }
  const Voice& voice() const { return mapped_->voice; }
  // The brute-force best over the units that `allowed` admits, with the join marks of the
  // utterance.
  BruteForce Best(
      const Search& search, const LinguisticUtterance& utterance,
      const std::function<bool(int)>& allowed = [](int) { return true; }) {
    JoinCost<Traits> join(voice(), params_);
    join.MarkJoinPositions(utterance);
    return BestByBruteForce(search, voice(), join, utterance, allowed);
  }
  float Total(const Search& search, const LinguisticUtterance& utterance,
              const std::vector<int>& units) {
    JoinCost<Traits> join(voice(), params_);
    join.MarkJoinPositions(utterance);
    return PathTotal(search, voice(), join, utterance, units);
  }

  TreeMap params_;
  std::unique_ptr<test_support::MappedVoice<Voice>> mapped_;
};
using FastVoices = testing::Types<DUnitSelectionVoice, DIUnitSelectionVoice>;

}  // namespace speech::fenra
