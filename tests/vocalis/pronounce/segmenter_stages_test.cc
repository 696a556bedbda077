// The word segmenters and variant selection as a voice's resources and stages.
#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/lexicon/utterance_builder.h"
#include "tests/support/messages/messages.h"
#include "tests/support/voice_folder/voice_folder.h"
#include "tests/support/voice_folder/voice_pipeline.h"
#include "vocalis/engine/utterance/integrity.h"
#include "vocalis/engine/utterance/pronunciation_strings.h"
#include "vocalis/pronounce/segment/word_segmenters.h"
#include "vocalis/pronounce/select_variants.h"

namespace speech::tts {
namespace {

using test_support::FromText;

constexpr char kReferences[] = "[speech.tts.ResourceReferenceParams.id] ";

// Thai spellings for the segmenters, and a word "pi" of two variants for variant selection.
constexpr char kWords[] =
    "header: \"MultiLexicon\" lexicons { header: '' legal_vowels: 'a1 a2 i1 o1'"
    " w { id: 'sil' c: '' syn: SILENCE p { id: 'xx-YY.0' v: 'sil' } }"
    " w { id: 'w0' c: '' s { id: 'xx.0' v: 'กข' } p { id: 'xx-YY.0' v: 'k a1' } }"
    " w { id: 'w1' c: '' s { id: 'xx.0' v: 'กขค' } p { id: 'xx-YY.0' v: 'k a1' } }"
    " w { id: 'w2' c: '' s { id: 'xx.0' v: 'ขคง' } p { id: 'xx-YY.0' v: 'k a1' } }"
    " w { id: 'w3' c: '' s { id: 'xx.0' v: 'คง' } p { id: 'xx-YY.0' v: 'k a1' } }"
    " w { id: 'pi' c: '' s { id: 'xx.0' v: 'pi' } p { id: 'xx-YY.0' v: 'p i1' }"
    "     p { id: 'xx-YY.1' v: 'p a1 . t a2' } }"
    "}";

// The voice's segmenter settings: maximum matching from the right, and "ฌ" never starts a unit.
constexpr char kEngineConfig[] =
    "textnorm { segmenter { maximum_matching_right_to_left: true no_start_chars_regex: 'ฌ' } }";

// Maximum matching gives "กขค ง" from the left and "ก ขคง" from the right, the unigram segmenter
// the two words "กข คง". It cuts the unknown "ฉฌ" into two characters unless "ฌ" may not start a
// unit.
constexpr char kText[] = "กขคง ฉฌ";

class SegmenterStages : public testing::Test {
 protected:
  void SetUp() override {
    PhonologyDefinitions definitions = test_support::SmallDefinitions();
    definitions.set_spelling_definition(".+");
    ASSERT_TRUE(test_support::BuildPhonology(&voice_, definitions).ok());
    voice_.Write("words", kWords);
    // A lexicon without words has no longest spelling.
    voice_.Write("nothing_spelled", "header: \"MultiLexicon\" lexicons { header: '' }");
    voice_.Write("engine", kEngineConfig);
    voice_.Write("no_textnorm", "");
    voice_.Write("no_segmenter", "textnorm { }");
    voice_.Write("model", "feature { name: 'wordid:pi' weight: [0, 1] }");
    ASSERT_TRUE(BuildLexicon("words", "combined_lexicon").ok());
    ASSERT_TRUE(BuildLexicon("nothing_spelled", "nothing_spelled").ok());
    for (const char* name : {"engine", "no_textnorm", "no_segmenter"}) {
      ASSERT_TRUE(voice_.Build("EngineConfig", Source(name), name).ok());
    }
    ASSERT_TRUE(voice_.Build("EngineConfig", Source("engine"), "engine_config").ok());
    ASSERT_TRUE(voice_.Build("ClassificationModel", Source("model"), "model").ok());
  }

  static std::string Source(const std::string& path) {
    return "[speech.tts.DataSourceParams.id] { path: '" + path + "' }";
  }

  sarno::Res BuildLexicon(const std::string& path, const std::string& name) {
    return voice_.Build("LexiconResource",
                        "[speech.tts.LexiconResourceParams.id] { phonology_ref: 'phonology'"
                        " data_source { path: '" +
                            path + "' } }",
                        name);
  }

  // Builds the segmenter under the name "segmenter" and says the text with it.
  template <typename Segmenter>
  std::string Segmented(const std::string& classname, const std::string& references) {
    const std::string name = classname + "(" + references + ")";
    const sarno::Res built = voice_.Build(classname, kReferences + references, name);
    EXPECT_TRUE(built.ok()) << built.message();
    if (!built.ok()) return "";
    Utterance utterance;
    utterance.mutable_sentence()->add_say()->set_text(kText);
    EXPECT_TRUE(voice_.Get<Segmenter>(name).Process(&utterance));
    return utterance.sentence().say(0).text();
  }

  std::string MaximumMatching(const std::string& references) {
    return Segmented<MaximumMatchingSegmenter>("MaximumMatchingSegmenter", references);
  }

  std::string WordUnigram(const std::string& references) {
    return Segmented<WordUnigramSegmenter>("WordUnigramSegmenter", references);
  }

  test_support::VoiceFolder voice_;
};

TEST_F(SegmenterStages, BuildFromTheVoicesSegmenterSettingsAndLexicon) {
  // Unset references name "engine_config" and "combined_lexicon".
  EXPECT_EQ(MaximumMatching("{}"), "ก ขคง ฉ ฌ");
  EXPECT_EQ(WordUnigram("{}"), "กข คง ฉฌ");
  EXPECT_EQ(MaximumMatching("{ engine_config_ref: 'engine' lexicon_ref: 'combined_lexicon' }"),
            "ก ขคง ฉ ฌ");
  // Without settings the segmenters take the defaults: from the left, every character a unit.
  for (const char* config : {"no_textnorm", "no_segmenter"}) {
    const std::string references = std::string("{ engine_config_ref: '") + config + "' }";
    EXPECT_EQ(MaximumMatching(references), "กขค ง ฉ ฌ") << config;
    EXPECT_EQ(WordUnigram(references), "กข คง ฉ ฌ") << config;
  }
}

TEST_F(SegmenterStages, RefuseWhatTheyCannotBeBuiltFrom) {
  struct Case {
    const char* classname;
    std::string params;
    int code;
    const char* message;  // Empty: the manager's own.
  };
  const Case cases[] = {
      {"MaximumMatchingSegmenter", "", sarno::kStatusInvalidParams, "Invalid resource params!"},
      {"WordUnigramSegmenter", "", sarno::kStatusInvalidParams, "Invalid resource params!"},
      {"SelectVariants", "", sarno::kStatusInvalidParams, "Invalid resource params!"},
      {"MaximumMatchingSegmenter", kReferences + std::string("{ engine_config_ref: 'none' }"),
       sarno::kStatusResourceNotDefined, ""},
      {"WordUnigramSegmenter", kReferences + std::string("{ lexicon_ref: 'none' }"),
       sarno::kStatusResourceNotDefined, ""},
      // The configuration is looked up before the lexicon, the model before the lexicon.
      {"MaximumMatchingSegmenter",
       kReferences + std::string("{ engine_config_ref: 'none' lexicon_ref: 'nor_this' }"),
       sarno::kStatusResourceNotDefined, "Resource 'none' not defined"},
      {"SelectVariants",
       kReferences + std::string("{ classification_model_ref: 'none' lexicon_ref: 'nor_this' }"),
       sarno::kStatusResourceNotDefined, "Resource 'none' not defined"},
      // A configuration is not a lexicon.
      {"WordUnigramSegmenter", kReferences + std::string("{ lexicon_ref: 'engine' }"), 0, ""},
      {"MaximumMatchingSegmenter", kReferences + std::string("{ lexicon_ref: 'nothing_spelled' }"),
       sarno::kStatusProcessingFailed, "Failed to initialize algorithm!"},
      {"WordUnigramSegmenter", kReferences + std::string("{ lexicon_ref: 'nothing_spelled' }"),
       sarno::kStatusProcessingFailed, "Failed to initialize algorithm!"},
      // The model has no default name.
      {"SelectVariants", kReferences + std::string("{}"), sarno::kStatusResourceNotDefined, ""},
      {"SelectVariants",
       kReferences + std::string("{ classification_model_ref: 'model' "
                                 "lexicon_ref: 'none' }"),
       sarno::kStatusResourceNotDefined, ""},
  };
  const host::LogCapture log;
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "refused" + std::to_string(n++);
    const sarno::Res result = voice_.Build(c.classname, c.params, name);
    EXPECT_FALSE(result.ok()) << c.classname << " " << c.params;
    if (c.code != 0) {
      EXPECT_EQ(result.code(), c.code) << c.classname << " " << c.params;
    }
    if (*c.message != '\0') {
      EXPECT_EQ(result.message(), c.message);
    }
    // Nothing is stored under the name.
    std::shared_ptr<sarno::ResourceManager::BaseResource> stored;
    EXPECT_EQ(voice_.manager().FindResource(name, &stored).code(),
              sarno::kStatusResourceNotDefined);
  }
  EXPECT_TRUE(log.Contains("No longest spelling found!"));
}

// A voice whose front end segments the says and chooses variants, as a pipeline of its definition.
const std::string kPipeline = test_support::FrontEndResources() + R"(
    resource { name: "model" classname: "ClassificationModel"
               params { [speech.tts.DataSourceParams.id] { path: "model" } } }
    resource { name: "mm" classname: "MaximumMatchingSegmenter"
               params { [speech.tts.ResourceReferenceParams.id] {} } }
    resource { name: "unigram" classname: "WordUnigramSegmenter"
               params { [speech.tts.ResourceReferenceParams.id] {} } }
    resource { name: "variants" classname: "SelectVariants"
               params { [speech.tts.ResourceReferenceParams.id] { classification_model_ref: "model" } } }
    stream { name: "in" classname: "DataQueueStream" }
    stream { name: "segment" classname: "SEGMENTER"
             params { [speech.tts.ResourceReferenceParams.id] { REFERENCES } } }
    stream { name: "select" classname: "SelectVariantsStream"
             params { [speech.tts.ResourceReferenceParams.id] { select_variants_algo_ref: "variants" }
                      [speech.tts.SessionParams.id] { generate_diagnostics: DIAGNOSTICS } } }
    connect { from: "in" to: "segment" }
    connect { from: "segment" to: "select" })";

class SegmenterPipeline : public SegmenterStages {
 protected:
  sarno::Res Build(const std::string& segmenter, bool diagnostics = false,
                   const std::string& references =
                       "maximum_matching_segmenter_algo_ref: 'mm'"
                       " word_unigram_segmenter_algo_ref: 'unigram'") {
    std::string text = kPipeline;
    text.replace(text.find("SEGMENTER"), 9, segmenter);
    text.replace(text.find("REFERENCES"), 10, references);
    text.replace(text.find("DIAGNOSTICS"), 11, diagnostics ? "true" : "false");
    return pipeline_.Build(text, voice_.path());
  }

  // The text said, and the word "pi" between silences. False when the utterance was dropped.
  bool Run(const std::string& text, Utterance* result) {
    Utterance utterance;
    utterance.mutable_sentence()->add_say()->set_text(text);
    test_support::AddSilence(&utterance);
    test_support::AddWord(&utterance, "pi", LexiconProto::Entry::CONTENT, {{1, {"p", "i"}}});
    test_support::AddSilence(&utterance);
    for (Word& word : *utterance.mutable_linguistic()->mutable_words()) {
      word.set_spelling(word.id());
      word.set_variant("xx-YY.0");
    }
    const sarno::Res status = pipeline_.Run("in", "select", utterance, result);
    last_error_ = status.message();
    return status.ok();
  }

  test_support::VoicePipeline pipeline_;
  std::string last_error_;
};

TEST_F(SegmenterPipeline, SegmentTheSaysAndChooseTheVariants) {
  struct Case {
    const char* stream;
    const char* segmented;
  };
  for (const Case& c : {Case{"MaximumMatchingSegmenterStream", "ก ขคง ฉ ฌ"},
                        Case{"WordUnigramSegmenterStream", "กข คง ฉฌ"}}) {
    for (const bool diagnostics : {false, true}) {
      ASSERT_TRUE(Build(c.stream, diagnostics).ok()) << c.stream;
      Utterance utterance;
      ASSERT_TRUE(Run(kText, &utterance)) << c.stream;
      EXPECT_EQ(utterance.sentence().say(0).text(), c.segmented);
      EXPECT_THAT(utterance.segmenter_output(), testing::ElementsAre(c.segmented));
      const Word& pi = utterance.linguistic().words(1);
      EXPECT_EQ(pi.variant(), "xx-YY.1");
      EXPECT_EQ(WordPronunciationString(utterance, pi), "p a1 . t a2");
      EXPECT_TRUE(CheckIntegrity(utterance.linguistic()));
      // The stream hands the session's diagnostics flag to the selection.
      EXPECT_EQ(
          utterance.diagnostics().ShortDebugString().find("Setting pron [") != std::string::npos,
          diagnostics);
    }
  }
}

TEST_F(SegmenterPipeline, DropAnUtteranceThatTheUnigramSegmenterCannotCut) {
  ASSERT_TRUE(Build("WordUnigramSegmenterStream").ok());
  // Ten thousand unknown characters cost more than the lattice can reach.
  std::string unknown;
  for (int i = 0; i < 10000; ++i) unknown += "ฉ";
  const host::LogCapture log;
  Utterance utterance;
  EXPECT_FALSE(Run(unknown, &utterance));
  EXPECT_EQ(last_error_, "segment: Failed to process proto!");
  EXPECT_TRUE(log.Contains("Problem segmenting text chunk: "));
}

TEST_F(SegmenterPipeline, StreamsNeedTheirAlgorithms) {
  for (const char* stream : {"MaximumMatchingSegmenterStream", "WordUnigramSegmenterStream"}) {
    const sarno::Res built = Build(stream, false, "");
    EXPECT_EQ(built.code(), sarno::kStatusResourceNotDefined) << stream << " " << built.message();
  }
}

}  // namespace
}  // namespace speech::tts
