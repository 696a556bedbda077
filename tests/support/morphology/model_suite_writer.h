// Writes suites of gradient-boosted models in the form that grad_boost::ModelSuite reads, for
// tests: nothing in the system trains or writes them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/morphology/trusted_spans.h"
#include "vocalis/framework/file/file_resource.h"

namespace test_support {

struct ModelContents {
  std::string name;
  // Two labels make a binary model, whose one weight column scores the second label against the
  // first; more make a K-label model with a column per label.
  std::vector<std::string> labels;
  std::vector<float> biases;  // One per label (binary: one), or none.
  // Feature text to its weights: one per label, or one for a binary model.
  std::map<std::string, std::vector<float>> weights;
  // Of each stored number: a sign bit, these integer bits and fraction bits, 8, 16 or 32 in all.
  int integer_bits = 7;
  int fraction_bits = 8;
};

// `extra_features` are numbered without being read by any model. With `tries`, the place of every
// trie image written is added to it.
bool WriteModelSuite(const std::vector<ModelContents>& models, speech::tts::FileResource& file,
                     const std::vector<std::string>& extra_features = {},
                     TrustedSpans* tries = nullptr);
std::string ModelSuiteBytes(const std::vector<ModelContents>& models,
                            const std::vector<std::string>& extra_features = {},
                            TrustedSpans* tries = nullptr);

// A weight as the stored form rounds it, for oracles that must agree to the last bit.
float StoredWeight(float weight, const ModelContents& model);

}  // namespace test_support
