// Voice params files, as the configuration resource reads them and as the voices then compile
// them: the definitions, the phone classes and value tables, and the cost weights of a
// unit-selection voice.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files/test_files.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"
#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"
#include "vocalis/synthesis/unit_selection/voice/cost_function_set.h"

namespace {

using speech::fenra::TreeMap;

// Whether the cost set finds every setting that it reads in these params, or refuses them before
// it reads any: a missing one ends the process by design.
bool HasEveryCostSetting(const TreeMap& params) {
  using namespace speech::fenra;
  if (!params.Contains("join_function")) return true;
  std::vector<std::string> paths = {"target_cost_method"};
  for (const JoinWeightKey& key : kJoinWeightKeys) {
    paths.push_back(std::string("join_function.") + key.path);
  }
  const Val* method = params.Find("target_cost_method");
  if (method != nullptr && method->AsString() != "dunmorr") {
    const std::string model = "target_function.model.";
    for (const FlatFeature& feature : CostFunctionSetManhattan::kFlatFeatures) {
      paths.push_back(model + feature.key + ".scale");
    }
    for (const FlatFeature& feature : CostFunctionSetManhattan::kMatrixFeatures) {
      paths.push_back(model + feature.key + ".scale");
      paths.push_back(model + feature.key + ".sub");
    }
    paths.push_back(model + kPhonPosKey + ".scale");
    paths.push_back(model + kPhonPosKey + ".sub");
    const Val* unit_scoring = params.Find("unit_scoring");
    if (unit_scoring != nullptr && unit_scoring->AsBool()) {
      for (const UnitWeightKey& key : kUnitWeightKeys) {
        paths.push_back(std::string("target_function.unit.") + key.name + ".scale");
      }
    }
  }
  for (const std::string& path : paths) {
    if (!params.ContainsPath(path)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace speech::fenra;
  SetFenraLogCallback([](int, const char*, const char*) {});
  const auto file = test_support::OpenBytes(std::string(reinterpret_cast<const char*>(data), size));
  TreeMap params;
  if (!params.ReadParams(*file)) return 0;
  const hmm::SynthesisControlParams control(hmm::VoiceSignal{16000, 80, 0.42f, 0}, params);
  // A voice without these sections ends the process by design.
  if (!params.ContainsPath("phone_defs.all") || !params.Contains("word_type") ||
      !params.ContainsPath("features.stress")) {
    return 0;
  }
  LinguisticAttributes attributes;
  if (!attributes.CompilePhoneDefs(params)) return 0;
  if (!HasEveryCostSetting(params)) return 0;
  CostFunctionSetManhattan costs;
  costs.Initialize(params, &attributes);
  return 0;
}
