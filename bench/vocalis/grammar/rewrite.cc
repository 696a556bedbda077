// Rewriting through a rule of 10,000 words must take time in proportion to the text.
#include <random>

#include "bench/support/ratio.h"
#include "tests/support/grammar/rule_builder.h"
#include "vocalis/fst/algorithms/optimize/determinize.h"
#include "vocalis/fst/algorithms/optimize/rm_epsilon.h"

namespace nlp_fst::rules {
namespace {

// Writes each word backwards.
Rule WordRule(const std::vector<std::string>& words) {
  std::vector<Rule> entries;
  for (const std::string& word : words) {
    entries.push_back(Cross(word, std::string(word.rbegin(), word.rend()), 1));
  }
  Rule lexicon = Union(entries);
  RmEpsilon(&lexicon);
  Determinize(lexicon, &lexicon);
  return Closure(lexicon);
}

double SecondsPerByte(const speech::tts::GrmManager& grammar, const std::vector<std::string>& words,
                      int num_words) {
  std::minstd_rand random;
  std::string text;
  for (int i = 0; i < num_words; ++i) text += words[random() % words.size()];
  std::string output;
  return bench::Seconds([&] { CHECK(grammar.Rewrite("WORDS", text, &output)); }, 9) / text.size();
}

}  // namespace
}  // namespace nlp_fst::rules

int main() {
  using namespace nlp_fst::rules;
  const std::vector<std::string> words = RandomWords(10000);
  const auto grammar = MakeGrammar({{"WORDS", WordRule(words)}});
  const double yardstick = SecondsPerByte(*grammar, words, 100);
  for (const int num_words : {1000, 10000}) {
    bench::PrintRatio("rewrite time per byte, " + std::to_string(num_words) + " words / 100 words",
                      SecondsPerByte(*grammar, words, num_words), yardstick, "about 1");
  }
}
