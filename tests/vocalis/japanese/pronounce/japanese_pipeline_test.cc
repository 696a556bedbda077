// A Japanese sentence from a pipeline definition to accented morae with their phonemes.
#include <gmock/gmock.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "tests/support/fake_jvm/fake_jvm.h"
#include "tests/support/japanese/japanese_front_end.h"
#include "tests/support/messages/messages.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/engine/utterance/integrity.h"
#include "vocalis/framework/pipeline/pipeline_builder.h"
#include "vocalis/framework/resources/resource_builder.h"
#include "vocalis/framework/streams/generic_streams.h"
#include "vocalis/schemas/pipeline/resource.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {
namespace {

using test_support::FromText;
using ::testing::ElementsAre;

class JapanesePipeline : public testing::Test {
 protected:
  void SetUp() override {
    test_support::WriteJapaneseFrontEnd(folder_.path());
    ASSERT_TRUE(sarno::LoadResources(Definition(), {folder_.path()}, &resources_).ok());
  }

  static sarno::PipelineDef Definition() {
    return FromText<sarno::PipelineDef>(test_support::JapanesePipelineText());
  }

  std::unique_ptr<sarno::Pipeline> NewPipeline() const {
    auto pipeline = std::make_unique<sarno::Pipeline>();
    EXPECT_TRUE(sarno::BuildPipeline(pipeline.get(), Definition(), sarno::Params(),
                                     resources_.get(), std::make_shared<sarno::Logger>())
                    .ok());
    return pipeline;
  }

  // The utterance that the pipeline makes of one sentence.
  static Utterance Speak(sarno::Pipeline* pipeline, const std::string& text) {
    std::shared_ptr<sarno::InputStream> input;
    std::shared_ptr<sarno::InputStream> output;
    EXPECT_TRUE(pipeline->FindStream("in", &input).ok());
    EXPECT_TRUE(pipeline->FindStream("pronounce", &output).ok());
    auto utterance = std::make_unique<Utterance>();
    utterance->mutable_sentence()->add_say()->set_text(text);
    dynamic_cast<sarno::DataQueueStream&>(*input).Push(sarno::WrapMessage(std::move(utterance)));
    sarno::MessagePtr message;
    EXPECT_TRUE(output->Read(&message).ok());
    const Utterance* result = sarno::UnwrapMessage<Utterance>(message);
    if (result == nullptr) return Utterance();
    // Tokenizing and pronouncing leave one sound tree of tokens, words, morae and phonemes.
    EXPECT_TRUE(CheckIntegrity(result->linguistic()));
    return *result;
  }

  // Every word as its reading, pitch accent and a "^" where an accent phrase begins, then its
  // morae with their phonemes and pitch (H or L).
  static std::vector<std::string> Describe(const Utterance& utterance) {
    const LinguisticStructure& ls = utterance.linguistic();
    std::vector<std::string> words;
    for (const Word& word : ls.words()) {
      std::string text = word.id() + "/" + std::to_string(word.pitch_accent()) +
                         (word.pitch_accent_phrase_start() ? "^" : "") + ":";
      for (int s = word.links().first_child(); s <= word.links().last_child(); ++s) {
        const Syllable& syllable = ls.syllables(s);
        text += " " + syllable.name() + "(";
        for (int p = syllable.links().first_child(); p <= syllable.links().last_child(); ++p) {
          text += (p > syllable.links().first_child() ? " " : "") + ls.phonemes(p).name();
        }
        text += std::string(")") + (syllable.stress() == 1   ? "H"
                                    : syllable.stress() == 0 ? "L"
                                                             : "");
      }
      words.push_back(text);
    }
    return words;
  }

  const test_support::FakeJvm jvm_;
  test_support::TempFolder folder_;
  std::unique_ptr<sarno::ResourceManager> resources_;
};

TEST_F(JapanesePipeline, ReadsACountedNumberIntoAccentedMorae) {
  const std::unique_ptr<sarno::Pipeline> pipeline = NewPipeline();
  const Utterance utterance = Speak(pipeline.get(), "ペンを3本買う");
  // 3 is read さん by the grammar and 本 becomes ぼん after it; the model begins a phrase at the
  // noun, the number and the verb, makes ぺん head-high and puts the nucleus of さんぼん on ぼ.
  // The pitch rises after the first mora of a phrase and falls after its nucleus.
  EXPECT_THAT(Describe(utterance),
              ElementsAre("sil/0: sil(sil)", "ぺん/1^: ぺ(p e)H ん(N)L", "を/0: を(o)L",
                          "さん/0^: さ(s a)L ん(N)H", "ぼん/1: ぼ(b o)H ん(N)L",
                          "かう/0^: か(k a)L う(u)H", "sil/0: sil(sil)"));
}

// A front end whose data sources are all held in memory reads as the one that streams them, and
// goes on doing so when another program cuts its files: the dictionary's tries and the accent model
// are used in place, long after the load.
TEST_F(JapanesePipeline, AFrontEndHeldInMemoryReadsOnWhenItsFilesAreCut) {
  const std::string text = std::regex_replace(test_support::JapanesePipelineText(),
                                              std::regex("(path: '[^']+')"), "$1 type: MEMORY");
  const sarno::PipelineDef definition = FromText<sarno::PipelineDef>(text);
  std::unique_ptr<sarno::ResourceManager> resources;
  ASSERT_TRUE(sarno::LoadResources(definition, {folder_.path()}, &resources).ok());
  for (const auto& file : std::filesystem::directory_iterator(folder_.path())) {
    std::filesystem::resize_file(file.path(), 0);
  }
  sarno::Pipeline pipeline;
  ASSERT_TRUE(sarno::BuildPipeline(&pipeline, definition, sarno::Params(), resources.get(),
                                   std::make_shared<sarno::Logger>())
                  .ok());
  EXPECT_THAT(Describe(Speak(&pipeline, "ペンを3本買う")),
              ElementsAre("sil/0: sil(sil)", "ぺん/1^: ぺ(p e)H ん(N)L", "を/0: を(o)L",
                          "さん/0^: さ(s a)L ん(N)H", "ぼん/1: ぼ(b o)H ん(N)L",
                          "かう/0^: か(k a)L う(u)H", "sil/0: sil(sil)"));
}

// The pipeline with the pronunciation chain in place of the first-generation pronouncer; the
// chain's mora table is `japanese_pronounce_ref` when `with_table`.
sarno::PipelineDef ChainDefinition(bool with_table) {
  std::string text = test_support::JapanesePipelineText();
  const auto replace = [&text](const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  replace("classname: 'JapanesePronounce'", "classname: 'JapanesePhrasePronounce'");
  replace("classname: 'JapanesePronounceStream'", "classname: 'JapanesePronounce2Stream'");
  if (!with_table) replace("japanese_pronounce_ref: 'morae'", "");
  return FromText<sarno::PipelineDef>(text);
}

TEST_F(JapanesePipeline, TheChainReadsACountedNumberIntoTheSameAccentedMorae) {
  std::unique_ptr<sarno::ResourceManager> resources;
  ASSERT_TRUE(sarno::LoadResources(ChainDefinition(true), {folder_.path()}, &resources).ok());
  sarno::Pipeline pipeline;
  ASSERT_TRUE(sarno::BuildPipeline(&pipeline, ChainDefinition(true), sarno::Params(),
                                   resources.get(), std::make_shared<sarno::Logger>())
                  .ok());
  // Each utterance gets a chain of its own: the second reads as the first.
  for (int round = 0; round < 2; ++round) {
    EXPECT_THAT(Describe(Speak(&pipeline, "ペンを3本買う")),
                ElementsAre("sil/0: sil(sil)", "ぺん/1^: ぺ(p e)H ん(N)L", "を/0: を(o)L",
                            "さん/0^: さ(s a)L ん(N)H", "ぼん/1: ぼ(b o)H ん(N)L",
                            "かう/0^: か(k a)L う(u)H", "sil/0: sil(sil)"));
  }
}

TEST_F(JapanesePipeline, TheChainNeedsItsMoraTable) {
  std::unique_ptr<sarno::ResourceManager> resources;
  ASSERT_TRUE(sarno::LoadResources(ChainDefinition(false), {folder_.path()}, &resources).ok());
  sarno::Pipeline pipeline;
  const sarno::Res status =
      sarno::BuildPipeline(&pipeline, ChainDefinition(false), sarno::Params(), resources.get(),
                           std::make_shared<sarno::Logger>());
  // The table is looked up by its name even when none is given.
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "Resource '' not defined");
}

TEST_F(JapanesePipeline, ServesConcurrentRequestsFromPipelinesOfOneDefinition) {
  // いっぴき, ろっぴき and じゅうにほん besides さんぼん.
  const std::vector<std::string> sentences = {"ペンを3本買う", "犬が1匹", "犬が6匹",
                                              "ペンを12本買う"};
  std::vector<std::vector<std::string>> expected;
  {
    const std::unique_ptr<sarno::Pipeline> pipeline = NewPipeline();
    for (const std::string& text : sentences) {
      expected.push_back(Describe(Speak(pipeline.get(), text)));
    }
  }
  constexpr int kThreads = 4;
  constexpr int kRounds = 10;
  std::vector<std::unique_ptr<sarno::Pipeline>> pipelines;
  for (int t = 0; t < kThreads; ++t) pipelines.push_back(NewPipeline());
  std::vector<int> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const size_t s = (t + round) % sentences.size();
        if (Describe(Speak(pipelines[t].get(), sentences[s])) != expected[s]) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_THAT(mismatches, ElementsAre(0, 0, 0, 0));
}

TEST_F(JapanesePipeline, BuildersReportWhatTheyCannotRead) {
  folder_.Write("broken.kiru", "not a dictionary");
  folder_.Write("broken_morae.txt", "か k a\n");
  struct Case {
    std::string definition;
    std::string message;
    int code;
  };
  const Case cases[] = {
      // Without `ref` the grammar's name is empty, and its look-up fails before the dictionary is
      // opened.
      {"classname: 'JapaneseTokenizerKiru' params { "
       "[speech.tts.JapaneseTokenizerKiruResourceParams.id] { dict { path: 'missing.kiru' } } }",
       "Resource '' not defined", -73553},
      {"classname: 'JapaneseTokenizerKiru' params { "
       "[speech.tts.JapaneseTokenizerKiruResourceParams.id]"
       " { ref { grm_far_ref: 'grammar' } dict { path: 'missing.kiru' } } }",
       "Failed to open Kiru data source!", -79202},
      {"classname: 'JapaneseTokenizerKiru' params { "
       "[speech.tts.JapaneseTokenizerKiruResourceParams.id]"
       " { ref { grm_far_ref: 'grammar' } dict { path: 'broken.kiru' } } }",
       "Failed to initialize algorithm!", -79201},
      {"classname: 'CRFAccentLabeler' params { [speech.tts.DataSourceParams.id] { path: 'x.crf' } "
       "}",
       "Cannot open \"x.crf\" for reading", -79202},
      {"classname: 'CRFAccentLabeler' params { [speech.tts.DataSourceParams.id] { path: "
       "'morae.txt' } }",
       "Failed to setup Japanese accent modifier!", -79202},
      {"classname: 'JapanesePronounce' params { [speech.tts.JapanesePronounceResourceParams.id]"
       " { mora_phonemes { path: 'morae.txt' } } }",
       "Resource references not found!", -79201},
      {"classname: 'JapanesePronounce' params { [speech.tts.JapanesePronounceResourceParams.id]"
       " { ref { } mora_phonemes { path: 'none.txt' } } }",
       "Failed to open mora phonemes table!", -79202},
      {"classname: 'JapanesePronounce' params { [speech.tts.JapanesePronounceResourceParams.id]"
       " { ref { } mora_phonemes { path: 'broken_morae.txt' } } }",
       "Failed to load mora phonemes table!", -79202},
      {"classname: 'JapanesePhrasePronounce' params {"
       " [speech.tts.JapanesePronounceResourceParams.id] { mora_phonemes { path: 'none.txt' } } }",
       "Failed to open mora phonemes table!", -79202},
      {"classname: 'JapanesePhrasePronounce' params {"
       " [speech.tts.JapanesePronounceResourceParams.id] {"
       " mora_phonemes { path: 'broken_morae.txt' } } }",
       "Failed to initialize JapanesePhrasePronounceData!", -79202},
  };
  int n = 0;
  for (const Case& c : cases) {
    const sarno::ResourceDef def =
        FromText<sarno::ResourceDef>("name: 'r" + std::to_string(n++) + "' " + c.definition);
    const sarno::Res status = sarno::BuildResource(def, {folder_.path()}, resources_.get());
    EXPECT_EQ(status.message(), c.message) << c.definition;
    EXPECT_EQ(status.code(), c.code) << c.definition;
  }
  const sarno::ResourceDef phrase = FromText<sarno::ResourceDef>(
      "name: 'phrase' classname: 'JapanesePhrasePronounce' params {"
      " [speech.tts.JapanesePronounceResourceParams.id] { mora_phonemes { path: 'morae.txt' } } }");
  EXPECT_TRUE(sarno::BuildResource(phrase, {folder_.path()}, resources_.get()).ok());
}

}  // namespace
}  // namespace speech::tts
