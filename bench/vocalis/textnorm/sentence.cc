// Normalising a sentence with the English front end must take time in proportion to its length:
// the time per word of long sentences is compared with that of a sentence of eight words.
#include <filesystem>
#include <random>

#include "bench/support/ratio.h"
#include "samples/vocalis/english/english_front_end.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/framework/resources/resource_builder.h"
#include "vocalis/schemas/pipeline/resource.pb.h"
#include "vocalis/textnorm/tokenize/tokenize_and_classify_grm.h"
#include "vocalis/textnorm/verbalize/verbalize_grm.h"

namespace {

using speech::tts::TokenizeAndClassifyGrm;
using speech::tts::Utterance;
using speech::tts::VerbalizeGrm;

// Words and numbers of the lexicon, drawn at random.
std::string Sentence(int num_words) {
  std::minstd_rand random(num_words);
  const auto& words = samples::EnglishWords();
  std::string text;
  for (int i = 0; i < num_words; ++i) {
    if (!text.empty()) text += ' ';
    text += random() % 4 == 0 ? std::to_string(random() % 10000)
                              : words[random() % words.size()].spelling;
  }
  return text;
}

double SecondsPerWord(const TokenizeAndClassifyGrm& tokenizer, const VerbalizeGrm& verbalizer,
                      int num_words) {
  Utterance input;
  input.mutable_sentence()->add_say()->set_text(Sentence(num_words));
  return bench::Seconds([&] {
           Utterance utterance = input;
           CHECK(tokenizer.Process(&utterance, false));
           CHECK(verbalizer.Process(&utterance, false));
           bench::KeepAlive(utterance);
         }) /
         num_words;
}

}  // namespace

int main() {
  const test_support::TempFolder folder;
  samples::WriteEnglishFrontEnd(folder.path());
  sarno::ResourceManager manager;
  const sarno::PipelineDef pipeline = samples::EnglishPipeline();
  for (const sarno::ResourceDef& def : pipeline.resource()) {
    CHECK(sarno::BuildResource(def, {folder.path()}, &manager).ok());
  }
  const TokenizeAndClassifyGrm* tokenizer;
  const VerbalizeGrm* verbalizer;
  CHECK(manager.GetResource("tokenizer", &tokenizer).ok());
  CHECK(manager.GetResource("verbalizer", &verbalizer).ok());
  const double yardstick = SecondsPerWord(*tokenizer, *verbalizer, 8);
  for (const int num_words : {64, 512}) {
    bench::PrintRatio(
        "normalising time per word, " + std::to_string(num_words) + " words / 8 words",
        SecondsPerWord(*tokenizer, *verbalizer, num_words), yardstick, "about 1");
  }
}
