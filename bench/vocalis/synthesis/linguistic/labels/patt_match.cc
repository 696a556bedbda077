// Asking the usual questions of labels, as a multiple of a plain substring search for the same
// texts, and the general glob matcher for patterns with more stars.
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/ratio.h"
#include "vocalis/synthesis/linguistic/labels/label_question.h"

int main() {
  const std::string label =
      "^sil-k__a+t=/P:|i11__v:/D0:consonant:/D:vowel:/sS:1:/wW:2:/pN:8:/uU:256:/R:mid:/T:0:";
  const std::vector<std::string> patterns = {"*-a+*",   "*/D:vowel:*", "*/sS:0:*", "*^sil-*",
                                             "*/uU:2*", "*+t=*",       "*/R:p*",   "*/T:1:*"};
  std::vector<std::string> middles;
  for (const std::string& pattern : patterns)
    middles.push_back(pattern.substr(1, pattern.size() - 2));
  constexpr int kRounds = 20000;

  int matches = 0;
  const double ours = bench::Seconds([&] {
    for (int round = 0; round < kRounds; ++round) {
      for (const std::string& pattern : patterns) {
        matches += speech::fenra::hmm::PattMatch(label.c_str(), pattern.c_str());
      }
    }
  });
  const double plain = bench::Seconds([&] {
    for (int round = 0; round < kRounds; ++round) {
      for (const std::string& middle : middles) {
        matches += std::string_view(label).find(middle) != std::string_view::npos;
      }
    }
  });
  bench::KeepAlive(matches);
  bench::PrintRatio("containment questions / string_view::find", ours, plain, "<= 2");

  const std::vector<std::string> globs = {"^sil-*+t=*/sS:1:*", "*-k__?+*/wW:2:*", "*/pN:*/uU:*"};
  const double general = bench::Seconds([&] {
    for (int round = 0; round < kRounds; ++round) {
      for (const std::string& pattern : globs) {
        matches += speech::fenra::hmm::PattMatch(label.c_str(), pattern.c_str());
      }
    }
  });
  bench::KeepAlive(matches);
  bench::PrintRatio("three-star questions / string_view::find", general * patterns.size(),
                    plain * globs.size());
}
