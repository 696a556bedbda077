// Writes the sample LSTM voice and its pipeline below the folder of sample data, and beside the
// voice's own speech network one that the inference engine refuses.
#include <filesystem>
#include <fstream>
#include <vector>

#include <google/protobuf/text_format.h>

#include "base/logging.h"
#include "samples/vocalis/lstm_voice/lstm_voice_networks.h"
#include "samples/vocalis/lstm_voice/lstm_voice_sample.h"

int main(int argc, char** argv) {
  CHECK_EQ(argc, 2) << "usage: write_lstm_voice <samples folder>";
  const std::string folder = std::string(argv[1]) + "/lstm_voice";
  std::filesystem::create_directories(folder);
  samples::WriteLstmVoice(folder);
  std::string pipeline;
  CHECK(google::protobuf::TextFormat::PrintToString(samples::LstmVoicePipeline(), &pipeline));
  std::ofstream(folder + "/pipeline.txt") << pipeline;

  // The loader reads it, but the engine needs an output layer, and its only layer is an input.
  tav::NeuralNetworkConfig unrunnable =
      samples::SummingNetwork(7, std::vector<float>(2 * samples::kLstmVoiceFrameSize));
  unrunnable.layers[0]->layer_mode = tav::kInputLayer;
  std::ofstream(folder + "/lstm_speech_unrunnable.net", std::ios::binary)
      << samples::NetworkFileBytes(unrunnable);
  return 0;
}
