// The long sentence of the HMM synthesis benchmarks: its phones between silences, as
// specification items labelled for the sample voice's trees.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace bench {

inline std::unique_ptr<speech::fenra::LinguisticUtterance> HmmSentence() {
  static const std::vector<std::string> kPhones = {
      "sil", "dh", "ah", "k", "w",  "ih", "k",  "b",  "r",  "aw", "n", "f",  "aa", "k",  "s",
      "jh",  "ah", "m",  "p", "s",  "ow", "v",  "er", "dh", "ah", "l", "ey", "z",  "iy", "d",
      "ao",  "g",  "ae", "n", "d",  "r",  "ah", "n",  "z",  "ah", "w", "ey", "f",  "r",  "ah",
      "m",   "hh", "ih", "m", "ih", "n",  "t",  "uw", "dh", "ah", "w", "uh", "d",  "z",  "sil"};
  auto utterance = std::make_unique<speech::fenra::LinguisticUtterance>();
  for (size_t i = 0; i < kPhones.size(); ++i) {
    const std::string previous = i == 0 ? "sil" : kPhones[i - 1];
    const std::string next = i + 1 == kPhones.size() ? "sil" : kPhones[i + 1];
    utterance->specifications().AppendNew()->features().SetString(
        "hmm_label", "^" + previous + "-" + kPhones[i] + "+" + next + "=");
  }
  return utterance;
}

}  // namespace bench
