// The text steps as a voice builds and runs them: what each builder and stream looks up, how it
// refuses, and that its stream runs the step on the resources it was given.
#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/fake_jvm/fake_jvm.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/messages/messages.h"
#include "tests/support/voice_folder/voice_folder.h"
#include "tests/support/voice_folder/voice_pipeline.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {
namespace {

using namespace nlp_fst::rules;
using test_support::FromText;

// The voice's resources. "grammar" has the rules of the steps, "other" none of them.
const std::string kResources = test_support::FrontEndResources() + R"(
    resource { name: "homographs" classname: "HomographDefinitionsResource"
               params { [speech.tts.DataSourceParams.id] { path: "homographs" } } }
    resource { name: "utf8" classname: "Utf8UtilsResource"
               params { [speech.tts.Utf8UtilsResourceParams.id] { phonology_ref: "phonology" } } }
    resource { name: "context" classname: "RomanNumeralContextWords"
               params { [speech.tts.DataSourceParams.id] { path: "context" } } }
    resource { name: "grammar" classname: "GrmManager"
               params { [speech.tts.GrmFarResourceParams.id] { data_source { path: "rules.far" } } } }
    resource { name: "other" classname: "GrmManager"
               params { [speech.tts.GrmFarResourceParams.id] { data_source { path: "other.far" } } } }
    resource { name: "roman" classname: "ClassifyRomanNumerals"
               params { [speech.tts.ResourceReferenceParams.id] {
                 roman_numeral_context_words_ref: "context" grm_far_ref: "grammar" } } }
    resource { name: "translit" classname: "TransliterateGrm"
               params { [speech.tts.ResourceReferenceParams.id] { grm_far_ref: "grammar" } } }
    resource { name: "simple_homographs" classname: "ResolveHomographsSimple"
               params { [speech.tts.ResourceReferenceParams.id] {
                 basic_homographs_ref: "homographs" utf8_utils_ref: "utf8" } } }
    resource { name: "token_homographs" classname: "ResolveTokenHomographs"
               params { [speech.tts.ResourceReferenceParams.id] {
                 grm_far_ref: "grammar" basic_homographs_ref: "homographs" } } })";

const char* const kBaseResources[] = {
    "phonology", "combined_lexicon", "engine_config", "homographs",
    "utf8",      "context",          "grammar",       "other"};

// Keeps lower-case letters, and rewrites "ph" as "f".
Rule PhAsF() {
  return Closure(Union({Cross("ph", "f"), CopyAnyOf("abcdefghijklmnopqrstuvwxyz ", 1)}));
}

class TextnormStages : public testing::Test {
 protected:
  void SetUp() override {
    PhonologyDefinitions definitions = test_support::SmallDefinitions();
    voice_.Write("phonology", definitions.SerializeAsString());
    voice_.Write("words",
                 "header: \"MultiLexicon\" lexicons { header: '' legal_vowels: 'o1'"
                 " w { id: 'fon' c: '' s { id: 'xx.0' v: 'fon' } p { id: 'xx-YY.0' v: 'o1' } } }");
    voice_.Write("engine", "");
    voice_.Write("homographs", "");
    voice_.Write("context",
                 "context { spelling: 'king' semclass: ORDINAL max_distance_before: 1"
                 " min_distance_before: 1 }");
    voice_.Write("rules.far", ArchiveImage({{"REWRITE", PhAsF()},
                                            {"TRANS", PhAsF()},
                                            {"ROMAN_NUMERAL", Cross("II", "2")},
                                            {"MORPHOSYNTACTIC_FEATURES", Cross("II", "gen")}}));
    voice_.Write("other.far", ArchiveImage({{"OTHER", PhAsF()}}));
  }

  void BuildBaseResources() {
    for (const char* name : kBaseResources) ASSERT_TRUE(BuildResource(name).ok()) << name;
  }

  sarno::Res BuildResource(const std::string& name) {
    return voice_.BuildDefined(kResources, name);
  }

  // A pipeline of the voice's resources and these stages, in a row after "in".
  sarno::Res BuildStages(const std::vector<std::pair<std::string, std::string>>& stages) {
    std::string text = kResources + " stream { name: 'in' classname: 'DataQueueStream' }";
    std::string previous = "in";
    for (const auto& [classname, references] : stages) {
      text += " stream { name: '" + classname + "' classname: '" + classname +
              "' params { [speech.tts.ResourceReferenceParams.id] { " + references + " } } }" +
              " connect { from: '" + previous + "' to: '" + classname + "' }";
      previous = classname;
    }
    last_ = previous;
    return pipeline_.Build(text, voice_.path());
  }

  Utterance Run(const std::string& utterance) {
    Utterance result;
    const sarno::Res read = pipeline_.Run("in", last_, FromText<Utterance>(utterance), &result);
    EXPECT_TRUE(read.ok()) << read.message();
    return result;
  }

  const test_support::FakeJvm jvm_;  // For the rewriter's normalisation.
  test_support::VoiceFolder voice_;
  test_support::VoicePipeline pipeline_;
  std::string last_;
};

TEST_F(TextnormStages, BuildersRefuseWhatTheyCannotBeBuiltFrom) {
  BuildBaseResources();
  struct Case {
    const char* classname;
    const char* references;  // Null: no ResourceReferenceParams at all.
    int code;
    const char* message;  // Empty: the resource manager's own.
  };
  const Case cases[] = {
      {"TransliterateGrm", nullptr, sarno::kStatusInvalidParams, "Invalid resource params!"},
      // A grammar has no default name.
      {"TransliterateGrm", "", sarno::kStatusResourceNotDefined, ""},
      // The engine configuration is required, under its default name or another.
      {"TransliterateGrm", "grm_far_ref: 'grammar' engine_config_ref: 'none'",
       sarno::kStatusResourceNotDefined, ""},
      {"TransliterateGrm", "grm_far_ref: 'grammar' lexicon_ref: 'none'",
       sarno::kStatusResourceNotDefined, ""},
      {"TransliterateGrm", "grm_far_ref: 'other'", sarno::kStatusProcessingFailed,
       "Failed to initialize algorithm!"},
      {"ResolveHomographsSimple", "basic_homographs_ref: 'homographs'",
       sarno::kStatusResourceNotDefined, ""},
      {"ResolveHomographsSimple",
       "basic_homographs_ref: 'homographs' utf8_utils_ref: 'utf8' engine_config_ref: 'none'",
       sarno::kStatusResourceNotDefined, ""},
      {"ResolveTokenHomographs", "grm_far_ref: 'grammar'", sarno::kStatusResourceNotDefined, ""},
      {"ClassifyRomanNumerals", "grm_far_ref: 'grammar'", sarno::kStatusResourceNotDefined, ""},
      {"ClassifyRomanNumerals", "roman_numeral_context_words_ref: 'context' grm_far_ref: 'other'",
       sarno::kStatusInvalidParams, "Failed to initialize roman numerals"},
  };
  const host::LogCapture log;
  int n = 0;
  for (const Case& c : cases) {
    const std::string params =
        c.references == nullptr
            ? ""
            : std::string("[speech.tts.ResourceReferenceParams.id] { ") + c.references + " }";
    const sarno::Res result = voice_.Build(c.classname, params, "refused" + std::to_string(n++));
    EXPECT_EQ(result.code(), c.code) << c.classname << " " << params;
    if (*c.message != '\0') {
      EXPECT_EQ(result.message(), c.message) << c.classname << " " << params;
    }
  }
  EXPECT_EQ(voice_.Build("RomanNumeralContextWords", "", "no_source").message(),
            "Invalid params: expected DataSourceParams");
  for (const char* name : {"roman", "translit", "simple_homographs", "token_homographs"}) {
    EXPECT_TRUE(BuildResource(name).ok()) << name;
  }
}

TEST_F(TextnormStages, StreamsRunTheirStepsOnTheVoicesResources) {
  ASSERT_TRUE(BuildStages({{"RewriteGrmStream", "grm_far_ref: 'grammar'"},
                           {"ClassifyRomanNumeralsGrmStream",
                            "classify_roman_numerals_grm_algo_ref: 'roman'"},
                           {"TransliterateGrmStream", "transliterate_grm_algo_ref: 'translit'"},
                           {"ResolveTokenHomographsStream",
                            "resolve_token_homographs_algo_ref: 'token_homographs'"},
                           {"ResolveHomographsSimpleStream",
                            "resolve_homographs_simple_algo_ref: 'simple_homographs'"}})
                  .ok());
  const Utterance utterance =
      Run("sentence { say { text: 'phone' } }"
          " linguistic { tokens { name: 'king' spelling: 'king' type: WORD }"
          "              tokens { name: 'II' spelling: 'ii' type: WORD }"
          "              words { type: EXL spelling: 'phon' } }");
  EXPECT_EQ(utterance.sentence().say(0).text(), "fone");
  EXPECT_TRUE(utterance.linguistic().tokens(1).has_ordinal());
  EXPECT_EQ(utterance.linguistic().tokens(1).ordinal().integer(), "2");
  EXPECT_EQ(utterance.linguistic().words(0).id(), "fon");
}

TEST_F(TextnormStages, StreamsRefuseWhatTheyCannotRun) {
  struct Case {
    const char* classname;
    const char* references;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"RewriteGrmStream", "grm_far_ref: 'other'", sarno::kStatusInvalidParams,
       "Failed to initialize rewrite!"},
      {"RewriteGrmStream", "grm_far_ref: 'grammar' engine_config_ref: 'none'",
       sarno::kStatusResourceNotDefined, ""},
      {"ClassifyRomanNumeralsGrmStream", "", sarno::kStatusResourceNotDefined, ""},
      {"TransliterateGrmStream", "transliterate_grm_algo_ref: 'roman'",
       sarno::kStatusResourceTypeMismatch, ""},
      // The tokenizer's stream checks its phonology's type before it looks for its step.
      {"TokenizeAndClassifyGrmStream", "tokenize_and_classify_grm_algo_ref: 'none'",
       sarno::kStatusResourceNotDefined, ""},
      {"TokenizeAndClassifyGrmStream",
       "phonology_ref: 'grammar' tokenize_and_classify_grm_algo_ref: 'none'",
       sarno::kStatusResourceTypeMismatch, ""},
  };
  const host::LogCapture log;
  for (const Case& c : cases) {
    const sarno::Res result = BuildStages({{c.classname, c.references}});
    EXPECT_EQ(result.code(), c.code) << c.classname << " " << c.references;
    if (*c.message != '\0') {
      EXPECT_EQ(result.message(), c.message);
    }
  }
}

}  // namespace
}  // namespace speech::tts
