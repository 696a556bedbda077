// Grapheme-to-phoneme models for tests: one state that reads each letter as one of its phonemes.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct G2pReading {
  std::string letter;
  std::string phoneme;
  float weight = 0;
};

// The phonemes of the small language, in the order of their labels from 1.
inline constexpr char kSmallPhonemes[] = "a e i o I @ p t k s n N l r x";

// The file of such a model, with the letters it reads and `phonemes` as its symbol tables. Without
// `with_phonemes` it has no output symbols.
std::string G2pModelFile(const std::vector<G2pReading>& readings,
                         const std::string& phonemes = kSmallPhonemes, bool with_phonemes = true);

}  // namespace test_support
