// Network files, as an LSTM voice loads them: read and brought to the current version, their 8-bit
// weights turned into floats or kept, and built into an engine that runs a short sequence of a
// batch of two.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vocalis/network/config/model_loader.h"
#include "vocalis/network/encoding/streams.h"
#include "vocalis/network/engine/inference_runner.h"
#include "vocalis/network/engine/neural_network_inference.h"

namespace {

constexpr int kBatch = 2;
constexpr int kSteps = 3;

void Run(const tav::NeuralNetworkConfig& config) {
  const auto engine = tav::CreateNeuralNetworkInference(config, kBatch, 1, kSteps);
  if (engine == nullptr) return;
  const int inputs = std::max<int>(config.n_inputs, 0) * kSteps;
  for (int entry = 0; entry < kBatch; ++entry) {
    float* input = engine->GetInputBuffer(entry);
    for (int i = 0; i < inputs; ++i) input[i] = 0.25f * (i % 7) - 0.5f;
  }
  engine->Run();
  engine->SetSequenceLength(kSteps + 1, /*reset_state=*/false);
  engine->Run();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool recover : {false, true}) {
    tav::NeuralNetworkConfig config;
    speech_data::BufferInputStream in(std::vector<uint8_t>(data, data + size));
    if (tav::CreateModelLoader(&config)->LoadFromStream(&in) != tav::kLoaded) return 0;
    if (recover) tav::NetworkQuantizationRecoverer().Recover(&config);
    Run(config);
  }
  return 0;
}
