#include "vocalis/morphology/stages/analyze_morphology.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/native_log_capture.h"
#include "tests/support/fake_jvm/fake_jvm.h"
#include "tests/support/messages/messages.h"
#include "tests/support/morphology/sample_packs.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/framework/pipeline/pipeline_builder.h"
#include "vocalis/framework/streams/generic_streams.h"
#include "vocalis/morphology/stages/portable_sequence_analyzer_resource.h"

namespace speech::tts {
namespace {

using test_support::FromText;
using testing::ElementsAre;
using testing::HasSubstr;

const test_support::FakeJvm jvm;

constexpr char kFeatureMap[] = R"(
    default_features: "__nom"
    cases { category: "case" source: "nominative" dest: "nom" }
    cases { category: "case" source: "genitive" dest: "gen" }
    cases { category: "case" source: "dative" dest: "dat" }
    cases { category: "case" source: "prepositional" dest: "prp" }
    gender_numbers { category: "number" source: "plural" dest: "pl" })";

constexpr char kPipeline[] = R"(
    resource { name: "phonology" classname: "Phonology"
               params { [speech.tts.DataSourceParams.id] { path: "phonology.txt" } } }
    resource { name: "pack" classname: "MorphologyPack"
               params { [speech.tts.DataSourceParams.id] { path: "russian.pack" } } }
    resource { name: "features" classname: "MorphosyntacticFeatureMap"
               params { [speech.tts.DataSourceParams.id] { path: "features.txt" } } }
    resource { name: "analyzer" classname: "PortableSequenceAnalyzerResource"
               params { [speech.tts.ResourceReferenceParams.id] {
                 morph_pack_ref: "pack" morph_feature_mapping_ref: "features" } } }
    stream { name: "in" classname: "DataQueueStream" }
    stream { name: "morphology" classname: "AnalyzeMorphologyStream"
             params { [speech.tts.ResourceReferenceParams.id] {
               morph_portable_sequence_analyzer_ref: "analyzer" } } }
    connect { from: "in" to: "morphology" })";

// A Russian voice's morphology as a pipeline of its definition, over files in a folder.
class MorphologyPipeline : public testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("phonology.txt",
                  "language: 'ru' region: 'RU' wordid_definition: '' spelling_definition: '' "
                  "legalizing_vowel: '' spelling_stress_mark: \"'\" "
                  "spelling_secondary_stress_mark: '`'");
    folder_.Write("features.txt", kFeatureMap);
    folder_.Write("russian.pack", test_support::PackBytes(test_support::RussianPack().contents));
  }

  sarno::Res Build(const std::string& definition = kPipeline) {
    pipeline_ = std::make_unique<sarno::Pipeline>();
    RETURN_IF_FAILED(sarno::LoadResources(FromText<sarno::PipelineDef>(definition),
                                          {folder_.path()}, &resources_));
    return sarno::BuildPipeline(pipeline_.get(), FromText<sarno::PipelineDef>(definition),
                                sarno::Params(), resources_.get(),
                                std::make_shared<sarno::Logger>());
  }

  // The utterance that the pipeline makes of the tokens, written as text.
  Utterance Run(const std::string& tokens) {
    std::shared_ptr<sarno::InputStream> input;
    std::shared_ptr<sarno::InputStream> output;
    EXPECT_TRUE(pipeline_->FindStream("in", &input).ok());
    EXPECT_TRUE(pipeline_->FindStream("morphology", &output).ok());
    auto utterance =
        std::make_unique<Utterance>(FromText<Utterance>("linguistic {" + tokens + "}"));
    auto& queue = dynamic_cast<sarno::DataQueueStream&>(*input);
    queue.Push(sarno::WrapMessage(std::move(utterance)));
    sarno::MessagePtr message;
    EXPECT_TRUE(output->Read(&message).ok());
    const Utterance* result = sarno::UnwrapMessage<Utterance>(message);
    return result != nullptr ? *result : Utterance();
  }

  test_support::TempFolder folder_;
  std::unique_ptr<sarno::ResourceManager> resources_;
  std::unique_ptr<sarno::Pipeline> pipeline_;
};

TEST_F(MorphologyPipeline, WritesEachWordsAnalysisAndANumbersCase) {
  ASSERT_TRUE(Build().ok());
  const Utterance utterance = Run(
      "tokens { name: 'к' } "
      "tokens { name: '5' type: SEMIOTIC_CLASS cardinal { integer: '5' } } "
      "tokens { name: \"до'мам\" } "
      "tokens { type: SEMIOTIC_CLASS cardinal { integer: '7' } } "
      "tokens { type: SEMIOTIC_CLASS cardinal { integer: '8' morphosyntactic_features: 'x' } }");
  const auto& tokens = utterance.linguistic().tokens();
  EXPECT_THAT(tokens[0].syntax().mirelo_analyzer_features(), ElementsAre("к~~POS=PREP"));
  EXPECT_THAT(tokens[1].syntax().mirelo_analyzer_features(),
              ElementsAre("5~~POS=NUM~~case=dative"));
  EXPECT_EQ(tokens[1].cardinal().morphosyntactic_features(), "__dat");
  // The stress mark is not part of the word that is analysed, but stays in the name.
  // The models never choose "NONE" for an attribute that the part of speech has: of the values
  // that the word's own feature leaves equally improbable, the first is taken.
  EXPECT_THAT(
      tokens[2].syntax().mirelo_analyzer_features(),
      ElementsAre("дом~~POS=N~~animacy=inanimate~~case=dative~~gender=feminine~~number=plural"));
  EXPECT_EQ(tokens[2].name(), "до'мам");
  EXPECT_EQ(tokens[3].cardinal().morphosyntactic_features(), "__nom");
  EXPECT_EQ(tokens[4].cardinal().morphosyntactic_features(), "x");
}

TEST_F(MorphologyPipeline, OnlyTheFirstWordOfATokenSetsItsNumbersFeatures) {
  ASSERT_TRUE(Build().ok());
  const Utterance utterance =
      Run("tokens { name: 'к 5 домам' type: SEMIOTIC_CLASS cardinal { integer: '5' } } "
          "tokens { name: ',' type: PUNCT } "
          "tokens { name: '5' type: SEMIOTIC_CLASS cardinal { integer: '5' } } "
          "tokens { name: 'домах' }");
  const auto& tokens = utterance.linguistic().tokens();
  EXPECT_EQ(tokens[0].syntax().mirelo_analyzer_features_size(), 3);
  // The first word is a preposition, whose analysis maps to nothing: the default is set.
  EXPECT_EQ(tokens[0].cardinal().morphosyntactic_features(), "__nom");
  EXPECT_EQ(tokens[2].cardinal().morphosyntactic_features(), "__prp");
}

TEST_F(MorphologyPipeline, TakesTheStressMarksOffAndNotesWhatItSets) {
  ASSERT_TRUE(Build().ok());
  const PortableSequenceAnalyzerResource* resource;
  ASSERT_TRUE(resources_->GetResource("analyzer", &resource).ok());
  AnalyzeMorphology analyze;
  analyze.Init(resource->analyzer(), resource->feature_map(), "'", "`");
  Utterance utterance = FromText<Utterance>(
      "linguistic { tokens { name: \"к'`'\" } "
      "tokens { name: '5' type: SEMIOTIC_CLASS cardinal { integer: '5' } } "
      "tokens { name: 'дома`м' } }");
  ASSERT_TRUE(analyze.Process(&utterance, true));
  const auto& tokens = utterance.linguistic().tokens();
  // Only the first primary mark goes, and every secondary one.
  EXPECT_THAT(tokens[0].syntax().mirelo_analyzer_features(), ElementsAre("к'~~POS=UNK"));
  EXPECT_THAT(tokens[2].syntax().mirelo_analyzer_features(),
              ElementsAre(testing::StartsWith("дом~~POS=N~~")));
  std::vector<std::string> lines;
  for (const auto& operation :
       utterance.diagnostics().textnorm().stream_diagnostics(0).operation()) {
    lines.push_back(operation.code_diagnostic());
  }
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_THAT(lines[0], testing::AllOf(testing::StartsWith("Setting in token ["),
                                       testing::EndsWith("] the features [к'~~POS=UNK]")));
  EXPECT_THAT(lines[1], testing::EndsWith("] the features [5~~POS=NUM~~case=dative]"));
  EXPECT_THAT(lines[2], testing::AllOf(testing::StartsWith("Updated token ["),
                                       testing::EndsWith("] with features [__dat]")));
}

// Analyses the first word as a preposition, and then fails, as an analyzer does that finds no
// candidate for a word.
class FailingAfterTheFirstWord : public nlp::morphology::BaseSequenceAnalyzer {
 public:
  using BaseSequenceAnalyzer::Analyze;
  bool Analyze(const std::vector<std::string>& tokens,
               std::vector<nlp::morphology::Analysis>* analyses) const override {
    analyses->assign(1, {{"POS", "PREP"}});
    return false;
  }
};

// The words after the failure add no feature text, but their numbers still take the features
// of an empty analysis: the map's default, or what they had, recomposed.
TEST_F(MorphologyPipeline, WordsLeftWithoutAnAnalysisStillSetTheirNumbersFeatures) {
  ASSERT_TRUE(Build().ok());
  const PortableSequenceAnalyzerResource* resource;
  ASSERT_TRUE(resources_->GetResource("analyzer", &resource).ok());
  AnalyzeMorphology analyze;
  analyze.Init(std::make_shared<FailingAfterTheFirstWord>(), resource->feature_map(), "'", "`");
  Utterance utterance = FromText<Utterance>(
      "linguistic { tokens { name: 'к' } "
      "tokens { name: '5' type: SEMIOTIC_CLASS cardinal { integer: '5' } } "
      "tokens { name: '7' type: SEMIOTIC_CLASS "
      "         cardinal { integer: '7' morphosyntactic_features: '__dat' } } }");
  ASSERT_TRUE(analyze.Process(&utterance, true));
  const auto& tokens = utterance.linguistic().tokens();
  EXPECT_THAT(tokens[0].syntax().mirelo_analyzer_features(), ElementsAre("POS=PREP"));
  EXPECT_FALSE(tokens[1].has_syntax());
  EXPECT_EQ(tokens[1].cardinal().morphosyntactic_features(), "__nom");
  EXPECT_EQ(tokens[2].cardinal().morphosyntactic_features(), "__dat");
  std::vector<std::string> lines;
  for (const auto& operation :
       utterance.diagnostics().textnorm().stream_diagnostics(0).operation()) {
    lines.push_back(operation.code_diagnostic());
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], testing::EndsWith("] the features [POS=PREP]"));
  EXPECT_THAT(lines[1], testing::AllOf(testing::StartsWith("Updated token ["),
                                       testing::EndsWith("] with features [__nom]")));
  EXPECT_THAT(lines[2], testing::EndsWith("] with features [__dat]"));
}

TEST_F(MorphologyPipeline, RefusesANameThatIsNotUtf8) {
  ASSERT_TRUE(Build().ok());
  speech::fenra::NativeLogCapture log;
  std::shared_ptr<sarno::InputStream> input, output;
  ASSERT_TRUE(pipeline_->FindStream("in", &input).ok());
  ASSERT_TRUE(pipeline_->FindStream("morphology", &output).ok());
  // A stray byte, an encoded surrogate, an overlong form and a code point beyond U+10FFFF.
  for (const std::string name : {"a\xff", "\xed\xa0\x80", "\xc0\x80", "\xf4\x90\x80\x80"}) {
    auto utterance = std::make_unique<Utterance>();
    utterance->mutable_linguistic()->add_tokens()->set_name(name);
    dynamic_cast<sarno::DataQueueStream&>(*input).Push(sarno::WrapMessage(std::move(utterance)));
    sarno::MessagePtr message;
    EXPECT_FALSE(output->Read(&message).ok()) << name;
    EXPECT_THAT(log.Take(), HasSubstr("Token name is not valid UTF8: [" + name + "]."));
  }
}

TEST_F(MorphologyPipeline, ReportsPacksAndLanguagesItCannotUse) {
  folder_.Write("russian.pack", "broken");
  speech::fenra::NativeLogCapture log;
  EXPECT_THAT(Build(), test_support::FailsWith(-79202, "Failed to load morphology pack!"));
  folder_.Write("russian.pack", test_support::PackBytes(test_support::RussianPack().contents));
  folder_.Write("phonology.txt",
                "language: 'de' region: 'DE' wordid_definition: '' "
                "spelling_definition: '' legalizing_vowel: ''");
  EXPECT_THAT(Build(), test_support::FailsWith(-79202, "Failed to initialize analyzer!"));
  std::string definition = kPipeline;
  definition.replace(definition.find("russian.pack"), 12, "missing.pack");
  EXPECT_THAT(Build(definition),
              test_support::FailsWith(-79202, "Failed to open morphology pack!"));
}

}  // namespace
}  // namespace speech::tts
