// The tagging models that the fuzz target is seeded with and takes its trie images from: the
// sample Japanese front end's accent model, and a small model with bigram templates and 16-bit
// weights.
#pragma once

#include <string>
#include <vector>

#include "tests/support/crf_model/crf_model_writer.h"
#include "tests/support/japanese/japanese_front_end.h"

namespace fuzz {

inline std::vector<std::string> SampleCrfModels() {
  test_support::CrfModelContents bigrams;
  bigrams.xsize = 2;
  bigrams.labels = {"N", "V", "P"};
  bigrams.unigram_templates = {"U00:%x[0,0]", "U01:%x[-1,0]/%x[0,1]", "U02:%x[1,1]"};
  bigrams.bigram_templates = {"B"};
  bigrams.features = {{"B", 0}, {"U00:dog", 9}, {"U01:_B-1/n", 12}, {"U02:v", 15}};
  bigrams.weights = {0.5f, -1, 2, 0, 1, -0.5f, 0.25f, 3, -2, 1, 0, 0, 2, 1, 0, -1, 0.5f, 1};
  bigrams.integer_bits = 3;
  bigrams.fraction_bits = 12;
  return {
      test_support::KiruAccentModel({"B-0", "B-1", "I-0", "I-1"}, {{"UU0_04:1", {3, 0, 0, 0}},
                                                                   {"UU0_05:1", {0, 0, 0, 3}},
                                                                   {"UU0_01:ぺん", {0, 2, 0, 0}},
                                                                   {"UU0_01:を", {0, 0, 2, 0}},
                                                                   {"UU0_01:かう", {2, 0, 0, 0}}}),
      test_support::WriteCrfModel(bigrams)};
}

}  // namespace fuzz
