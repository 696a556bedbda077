// Small networks of the shape that LSTM voices use, made by code for the tests, the benchmark and
// the sample voice: an LSTM over the network's input, read by a linear output layer. The output
// layer's biases set what the network says; its weights, a seeded noise times a scale, let the
// LSTM's state and the inputs move it a little around them.
#pragma once

#include <string>
#include <vector>

#include "vocalis/network/config/network_config.h"

namespace samples {

struct LstmVoiceNetworkShape {
  int inputs = 1;
  int cells = 4;
  std::vector<float> output_biases;  // One per output.
  float output_weight_scale = 0;     // 0 makes the output the biases exactly.
  unsigned seed = 1;
};

tav::NeuralNetworkConfig LstmVoiceNetwork(const LstmVoiceNetworkShape& shape);

// A linear layer alone, whose output j is biases[j] plus the sum of its inputs.
tav::NeuralNetworkConfig SummingNetwork(int inputs, const std::vector<float>& biases);

// The bytes of a network file; fatal when the network cannot be written.
std::string NetworkFileBytes(const tav::NeuralNetworkConfig& config);

}  // namespace samples
