// How much the dunmorr target cost gains by scoring best first: a sentence of targets, each over a
// base type of 400 models with 5 states and 3 streams, scored with the default budget of 100 units
// against the same cost with a budget that every model fits in, which scores every state of every
// model (the yardstick).
#include <random>
#include <string>

#include "bench/support/ratio.h"
#include "tests/support/unit_selection/search_voice.h"
#include "vocalis/synthesis/unit_selection/dunmorr/dunmorr_target_cost.h"

namespace {

using namespace speech::fenra;

constexpr int kStates = 5;
constexpr int kPdfs = 64;
constexpr int kTargets = 40;

DunmorrData Data(int num_models) {
  std::mt19937 random(5);
  DunmorrData data;
  data.model_set.num_states = kStates;
  data.streams = {kTrackMfc, kTrackF0, kTrackDuration};
  data.slot_position = {0, 1, 4, 2, 3};
  data.model_set.trees = [](const std::string& label, int slot, int state) {
    return static_cast<int>((std::hash<std::string>()(label) + slot * 7 + state) % kPdfs);
  };
  for (int m = 0; m < num_models; ++m) {
    std::vector<int32_t> pdfs(5 * kStates);
    for (int32_t& pdf : pdfs) pdf = static_cast<int32_t>(random() % kPdfs);
    data.model_pdfs[m] = pdfs;
  }
  std::uniform_real_distribution<float> distance(0.0f, 10.0f);
  for (const int stream : data.streams) {
    for (int s = 0; s < kStates; ++s) {
      PdfDistanceTable table{std::vector<float>(kPdfs * (kPdfs - 1) / 2 + 1), 0, kPdfs, true,
                             kPdfs * (kPdfs - 1) / 2};
      for (float& value : table.values) value = distance(random);
      data.distances[{stream, s}] = table;
    }
  }
  return data;
}

double SecondsToScore(const DIUnitSelectionVoice& voice, const DunmorrData& data,
                      const TreeMap& params) {
  return bench::Seconds([&] {
    std::vector<std::string> names(kTargets, "k-a");
    auto utterance = test_support::TargetsNamed(names);
    int i = 0;
    for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
         item = item->next()) {
      item->features().SetString("hmm_label", "label-" + std::to_string(i++));
    }
    DunmorrTargetCost cost(voice, data, params);
    cost.Compute(utterance.get());
    bench::KeepAlive(utterance);
  });
}

}  // namespace

int main() {
  test_support::SearchVoiceShape shape;
  shape.basetypes = {"k-a"};
  shape.models_per_basetype = 400;
  shape.units_per_model = 3;
  const std::string settings =
      "cost_function_set \"DI\" ; dunmorr.model_score_type 3 ;"
      " dunmorr.use_prosody_for_silences false ; target_weights.none 0 ;";
  const TreeMap params = test_support::SearchVoiceParams(settings);
  auto voice = test_support::MakeSearchVoice<DIUnitSelectionVoice>(shape, params);
  if (voice == nullptr) return 1;
  const DunmorrData data = Data(voice->voice.NumModels());
  const TreeMap everything =
      test_support::SearchVoiceParams(settings + " num_search_units 1000000 ;");
  const double budgeted = SecondsToScore(voice->voice, data, params);
  const double full = SecondsToScore(voice->voice, data, everything);
  bench::PrintRatio("dunmorr best-first scoring (100 units) / every model scored", budgeted, full,
                    "< 1");
  return 0;
}
