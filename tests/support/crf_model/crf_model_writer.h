// Writes tagging models in the form that the CRF tagger reads, for tests: nothing in the system
// trains or writes them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test_support {

struct CrfModelContents {
  int32_t version = 100;
  double cost_factor = 1.0;
  int32_t xsize = 1;
  std::vector<std::string> labels;
  std::vector<std::string> unigram_templates;
  std::vector<std::string> bigram_templates;
  std::map<std::string, uint32_t> features;  // expanded feature string to its first weight id
  std::vector<float> weights;
  // Of each stored weight: a sign bit, these integer bits and fraction bits, 8, 16 or 32 in all.
  int integer_bits = 7;
  int fraction_bits = 24;
};

// The model file's bytes.
std::string WriteCrfModel(const CrfModelContents& contents);

// Rounds a weight as the stored form does, for oracles that must agree to the last bit.
float StoredCrfWeight(float weight, int integer_bits, int fraction_bits);

}  // namespace test_support
