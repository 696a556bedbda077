// The sample LSTM voice's networks, of two shapes, and a linear layer alone.
#include <filesystem>
#include <string>

#include "samples/vocalis/lstm_voice/lstm_voice_networks.h"
#include "tests/support/files/test_files.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  samples::LstmVoiceNetworkShape duration;
  duration.output_biases = {16};
  duration.output_weight_scale = 0.5f;
  samples::LstmVoiceNetworkShape acoustic;
  acoustic.inputs = 3;
  acoustic.cells = 6;
  acoustic.output_biases = {1, -1, 0.5f, 2};
  acoustic.output_weight_scale = 0.1f;
  bool written = test_support::WriteFileBytes(
      folder / "duration_lstm.net", samples::NetworkFileBytes(samples::LstmVoiceNetwork(duration)));
  written &= test_support::WriteFileBytes(
      folder / "acoustic_lstm.net", samples::NetworkFileBytes(samples::LstmVoiceNetwork(acoustic)));
  written &= test_support::WriteFileBytes(
      folder / "summing.net", samples::NetworkFileBytes(samples::SummingNetwork(2, {1, 2, 3})));
  return written ? 0 : 1;
}
