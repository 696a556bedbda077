// How fast the unit search chooses units: a 1-best search over a lattice of 100 candidates a
// target, against a plain dynamic-programming pass that evaluates every join of the same lattice
// (the yardstick, which finds the same best total), both counted in the yardstick's joins and
// both including the fill, for the D and DI voices; and how its time grows with the sentence's
// length.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "tests/support/unit_selection/search_voice.h"
#include "vocalis/synthesis/unit_selection/cost/scores.h"
#include "vocalis/synthesis/unit_selection/search/unit_selection_search.h"

namespace {

using namespace speech::fenra;

constexpr int kModelsPerBasetype = 10;
constexpr int kUnitsPerModel = 10;

test_support::SearchVoiceShape Shape() {
  test_support::SearchVoiceShape shape;
  shape.basetypes = {"sil-k", "k-a", "a-t", "t-a", "a-s", "s-o", "o-n", "n-a", "a-l", "l-o"};
  shape.models_per_basetype = kModelsPerBasetype;
  shape.units_per_model = kUnitsPerModel;
  shape.num_recordings = 37;
  return shape;
}

// A sentence of `length` targets over the voice's base types, every model scored at random.
std::unique_ptr<LinguisticUtterance> Sentence(const UnitSelectionVoice& voice, int length) {
  std::mt19937 random(length);
  std::uniform_real_distribution<float> score(0.0f, 40.0f);
  std::vector<std::string> names;
  for (int i = 0; i < length; ++i) names.push_back(voice.basetype(1 + i % 9).name());
  auto utterance = test_support::TargetsNamed(names);
  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    Scores scores;
    for (int32_t model : voice.FindBasetype(item->name())->models) {
      scores.push_back({model, score(random)});
    }
    std::sort(scores.begin(), scores.end(),
              [](const Score& a, const Score& b) { return a.score < b.score; });
    item->features().SetVal(kModelScoresKey, ScoresValue(scores));
  }
  return utterance;
}

// The best total by evaluating every join between consecutive slots; counts the joins.
template <typename Search, typename Join>
float FullScan(const Search& search, const Join& join, const LinguisticUtterance& utterance,
               long* joins) {
  const auto& slots = search.slots();
  std::vector<float> previous;
  for (const auto& candidate : slots[0].candidates) previous.push_back(candidate.target_cost);
  std::vector<float> current;
  for (size_t i = 1; i < slots.size(); ++i) {
    const float basetype_cost = join.BaseTypeJoinCost(slots[i].name);
    current.clear();
    for (const auto& candidate : slots[i].candidates) {
      float best = std::numeric_limits<float>::max();
      for (size_t p = 0; p < slots[i - 1].candidates.size(); ++p) {
        const float total =
            previous[p] + search.ComputeJoinCost(*slots[i - 1].candidates[p].unit, *candidate.unit,
                                                 static_cast<int>(i), basetype_cost, nullptr);
        best = std::min(best, total);
      }
      current.push_back(best + candidate.target_cost);
      *joins += static_cast<long>(slots[i - 1].candidates.size());
    }
    previous.swap(current);
  }
  return *std::min_element(previous.begin(), previous.end());
}

template <typename Voice>
void Measure(const char* layout) {
  const TreeMap params = test_support::SearchVoiceParams("unit_pruning true ;");
  auto mapped = test_support::MakeSearchVoice<Voice>(Shape(), params);
  if (mapped == nullptr) {
    std::printf("%s: the voice did not build\n", layout);
    return;
  }
  using Search = UnitSelectionSearch<typename test_support::TraitsOf<Voice>::Type>;
  const Voice& voice = mapped->voice;

  // Both sides fill their lattice, so that the ratio compares the scans alone.
  auto sentence = Sentence(voice, 50);
  JoinCost<typename test_support::TraitsOf<Voice>::Type> join(voice, params);
  long joins = 0;
  float full_total = 0.0f;
  const double full_seconds = bench::Seconds([&] {
    Search scan(voice, params);
    scan.FillLatticeSlots(sentence.get(), 1);
    joins = 0;
    full_total = FullScan(scan, join, *sentence, &joins);
  });
  float search_total = 0.0f;
  const double search_seconds = bench::Seconds([&] {
    Search search(voice, params);
    search.SearchLattice(sentence.get(), -1);
    search_total =
        sentence->specifications().head()->features().Get("path_0").AsMap()->Get("-1").AsFloat();
  });
  std::printf("%s: %ld joins a full scan, best totals %.3f (full scan) and %.3f (search)\n", layout,
              joins, full_total, search_total);
  bench::PrintRatio(std::string(layout) + " joins per second, early stopping / full scan",
                    joins / search_seconds, joins / full_seconds);
  bench::PrintRatio(std::string(layout) + " million joins per second of a full scan and its fill",
                    joins / full_seconds / 1e6, 1.0);

  auto long_sentence = Sentence(voice, 200);
  const double long_seconds = bench::Seconds([&] {
    Search search(voice, params);
    search.SearchLattice(long_sentence.get(), -1);
  });
  bench::PrintRatio(std::string(layout) + " search time, 200 targets / 4 x 50 targets",
                    long_seconds, 4 * search_seconds, "~ 1");
}

}  // namespace

int main() {
  Measure<DUnitSelectionVoice>("D");
  Measure<DIUnitSelectionVoice>("DI");
}
