// The chain of the three modules must take about as long over a sentence as the text streams that
// do the same work over the engine's utterance.
#include <random>

#include "bench/support/ratio.h"
#include "tests/vocalis/modules/english_system.h"
#include "vocalis/framework/resources/resource_builder.h"
#include "vocalis/pronounce/pronounce.h"
#include "vocalis/schemas/pipeline/resource.pb.h"
#include "vocalis/textnorm/tokenize/tokenize_and_classify_grm.h"
#include "vocalis/textnorm/verbalize/verbalize_grm.h"

namespace {

using speech::fenra::EnglishSystem;
using speech::fenra::ModuleUtterance;
using speech::fenra::TTSModule;

constexpr int kWords = 64;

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

}  // namespace

int main() {
  EnglishSystem english;
  const speech::fenra::ProjectFile project = english.Project();
  std::vector<std::unique_ptr<TTSModule>> modules;
  for (const char* name : {"tokenize_and_classify_morwick", "verbalize_morwick", "pronounce"}) {
    modules.push_back(english.Module(name, project));
  }

  sarno::ResourceManager manager;
  const sarno::PipelineDef pipeline = samples::EnglishPipeline();
  for (const sarno::ResourceDef& def : pipeline.resource()) {
    CHECK(sarno::BuildResource(def, {english.folder().path()}, &manager).ok());
  }
  const speech::tts::TokenizeAndClassifyGrm* tokenizer;
  const speech::tts::VerbalizeGrm* verbalizer;
  CHECK(manager.GetResource("tokenizer", &tokenizer).ok());
  CHECK(manager.GetResource("verbalizer", &verbalizer).ok());
  speech::tts::Pronounce pronounce;
  CHECK(pronounce.Init(&english.phonology(), &english.lexicon(), nullptr, nullptr));

  speech::tts::Sentence sentence;
  sentence.add_say()->set_text(Sentence(kWords));
  const double by_modules = bench::Seconds([&] {
    ModuleUtterance utterance;
    *utterance.message().mutable_input() = sentence;
    for (const auto& module : modules) CHECK(module->Process(&utterance));
    bench::KeepAlive(utterance);
  });
  const double by_streams = bench::Seconds([&] {
    speech::tts::Utterance utterance;
    *utterance.mutable_sentence() = sentence;
    CHECK(tokenizer->Process(&utterance, false));
    CHECK(verbalizer->Process(&utterance, false));
    CHECK(pronounce.Process(&utterance, false));
    bench::KeepAlive(utterance);
  });
  bench::PrintRatio("module chain / text streams, " + std::to_string(kWords) + " words", by_modules,
                    by_streams, "about 1");
}
