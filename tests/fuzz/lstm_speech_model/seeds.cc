// Speech-parameter networks of the sample LSTM voice's shape, one and two frames a step, and a
// linear layer alone, each behind the two bytes that pick a frame layout and a position code.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "samples/vocalis/lstm_voice/lstm_voice_networks.h"
#include "samples/vocalis/lstm_voice/lstm_voice_sample.h"
#include "tests/support/files/test_files.h"

namespace {

// The frame layouts of the target: 0 the sample voice's 13 outputs, 1 log F0 and voicing.
constexpr uint8_t kSampleVoiceFrame = 0;
constexpr uint8_t kPitchFrame = 1;
constexpr int kPositionCode = 3;
constexpr int kFeatures = 3;

std::string Seed(uint8_t layout, const tav::NeuralNetworkConfig& network) {
  return std::string{static_cast<char>(layout), static_cast<char>(kPositionCode)} +
         samples::NetworkFileBytes(network);
}

tav::NeuralNetworkConfig SampleVoiceNetwork(int frames_per_step) {
  samples::LstmVoiceNetworkShape shape;
  shape.inputs = kFeatures + kPositionCode + 1;
  shape.output_biases.assign(frames_per_step * samples::kLstmVoiceFrameSize, 0.5f);
  shape.output_weight_scale = 0.05f;
  shape.seed = 12;
  return samples::LstmVoiceNetwork(shape);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  bool written = test_support::WriteFileBytes(folder / "one_frame.net",
                                              Seed(kSampleVoiceFrame, SampleVoiceNetwork(1)));
  written &= test_support::WriteFileBytes(folder / "two_frames.net",
                                          Seed(kSampleVoiceFrame, SampleVoiceNetwork(2)));
  written &= test_support::WriteFileBytes(
      folder / "summing.net",
      Seed(kPitchFrame, samples::SummingNetwork(kFeatures + kPositionCode + 1, {5, 1, 6, 0})));
  return written ? 0 : 1;
}
