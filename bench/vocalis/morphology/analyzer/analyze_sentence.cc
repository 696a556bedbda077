// Analysing a sentence must take time in proportion to its length: the time per word of long
// sentences is compared with that of a sentence of eight words, and with looking the same words up
// in the lexicon alone.
#include <random>

#include "base/logging.h"
#include "bench/support/ratio.h"
#include "tests/support/fake_jvm/fake_jvm.h"
#include "tests/support/files/test_files.h"
#include "tests/support/morphology/sample_packs.h"
#include "vocalis/morphology/analyzer/sequence_analyzer.h"

namespace {

using speech::tts::nlp::morphology::Analysis;
using speech::tts::nlp::morphology::BaseSequenceAnalyzer;
using speech::tts::nlp::morphology::MorphologyPack;

// Words of the sample lexicon, numbers and unknown words, drawn at random.
std::vector<std::string> Sentence(int num_words) {
  static const char* const kWords[] = {"кот",   "кота", "стол",  "стали", "мы",    "из",
                                       "к",     "дом",  "домам", "домах", "люди",  "есть",
                                       "будет", ",",    "вижу",  "нет",   "Мурка", "красная"};
  std::minstd_rand random(num_words);
  std::vector<std::string> words;
  for (int i = 0; i < num_words; ++i) {
    words.push_back(random() % 6 == 0 ? std::to_string(random() % 100)
                                      : kWords[random() % std::size(kWords)]);
  }
  return words;
}

double SecondsPerWord(const BaseSequenceAnalyzer& analyzer, int num_words) {
  const std::vector<std::string> words = Sentence(num_words);
  return bench::Seconds([&] {
           std::vector<Analysis> analyses;
           CHECK(analyzer.Analyze(words, &analyses));
           bench::KeepAlive(analyses);
         }) /
         num_words;
}

double LookUpSecondsPerWord(const MorphologyPack& pack, int num_words) {
  const std::vector<std::string> words = Sentence(num_words);
  return bench::Seconds([&] {
           std::vector<Analysis> analyses;
           for (const std::string& word : words) pack.lexicon()->Lookup(word, {}, &analyses);
           bench::KeepAlive(analyses);
         }) /
         num_words;
}

}  // namespace

int main() {
  const test_support::FakeJvm jvm;
  MorphologyPack pack;
  CHECK(pack.Load(
      test_support::OpenBytes(test_support::PackBytes(test_support::RussianPack().contents))));
  std::unique_ptr<BaseSequenceAnalyzer> analyzer;
  CHECK(speech::tts::nlp::morphology::CreateSequenceAnalyzer(&analyzer, "ru", pack));
  const double yardstick = SecondsPerWord(*analyzer, 8);
  for (const int num_words : {64, 512}) {
    bench::PrintRatio("analysis time per word, " + std::to_string(num_words) + " words / 8 words",
                      SecondsPerWord(*analyzer, num_words), yardstick, "about 1");
  }
  bench::PrintRatio("analysis time per word / lexicon look-up, 512 words",
                    SecondsPerWord(*analyzer, 512), LookUpSecondsPerWord(pack, 512));
}
