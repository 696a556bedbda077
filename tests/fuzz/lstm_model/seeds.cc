// Duration networks of the sample LSTM voice's shape, and a linear layer alone.
#include <filesystem>
#include <string>

#include "samples/vocalis/lstm_voice/lstm_voice_networks.h"
#include "tests/support/files/test_files.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  samples::LstmVoiceNetworkShape shape;
  shape.inputs = 3;
  shape.output_biases = {0.08f};
  shape.output_weight_scale = 0.01f;
  bool written = test_support::WriteFileBytes(
      folder / "durations.net", samples::NetworkFileBytes(samples::LstmVoiceNetwork(shape)));
  written &= test_support::WriteFileBytes(
      folder / "summing.net", samples::NetworkFileBytes(samples::SummingNetwork(3, {0.1f})));
  return written ? 0 : 1;
}
