// Voice params files, as the configuration resource reads them and as the voices then compile
// them: the definitions, the phone classes and value tables, and the cost weights of a
// unit-selection voice.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/files/test_files.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"
#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"
#include "vocalis/synthesis/unit_selection/voice/cost_function_set.h"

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
  CostFunctionSetManhattan costs;
  costs.Initialize(params, &attributes);
  return 0;
}
