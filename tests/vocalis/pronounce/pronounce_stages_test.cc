// The first generation's pronouncers as a voice builds and runs them: the Chinese, Finnish and
// grammar stages and the builders of their shared pronouncers.
#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/lexicon/utterance_builder.h"
#include "tests/support/messages/messages.h"
#include "tests/support/voice_folder/voice_folder.h"
#include "tests/support/voice_folder/voice_pipeline.h"
#include "vocalis/engine/utterance/integrity.h"
#include "vocalis/engine/utterance/pronunciation_strings.h"

namespace speech::tts {
namespace {

using test_support::FromText;
using testing::ElementsAre;

// The small language in any script, with unstressed full vowels and the third tone.
PhonologyDefinitions Definitions() {
  PhonologyDefinitions definitions = test_support::SmallDefinitions();
  definitions.set_spelling_definition(".+");
  for (auto& definition : *definitions.mutable_stress_def()) {
    if (definition.stress() == 0) definition.set_vowels("@ I a e i o");
  }
  auto* third = definitions.add_stress_def();
  third->set_stress(3);
  third->set_vowels("a e i o");
  return definitions;
}

constexpr char kWords[] =
    "header: \"MultiLexicon\" lexicons { header: '' legal_vowels: 'a0 a1 a3 e0 e1 i0 i1 i3'"
    " w { id: 'sil' c: '' syn: SILENCE p { id: 'xx-YY.0' v: 'sil' } }"
    " w { id: 'kala' c: '' s { id: 'xx.0' v: 'kala' } p { id: 'xx-YY.0' v: 'k a1 . l a0' } }"
    " w { id: 'tule' c: '' s { id: 'xx.0' v: 'tule' } p { id: 'xx-YY.0' v: 't i1 . l e0' } }"
    " w { id: 'ni' c: '' s { id: 'xx.0' v: '你' } p { id: 'xx-YY.0' v: 'n i3' } }"
    " w { id: 'hao' c: '' s { id: 'xx.0' v: '好' } p { id: 'xx-YY.0' v: 'k a3' } }"
    "}";

// The voice's resources, each under the name that the stages below give it.
const std::string kResources = test_support::FrontEndResources() + R"(
    resource { name: "homographs" classname: "HomographDefinitionsResource"
               params { [speech.tts.DataSourceParams.id] { path: "homographs" } } }
    resource { name: "grammar" classname: "GrmManager"
               params { [speech.tts.GrmFarResourceParams.id] { data_source { path: "rules.far" } } } }
    resource { name: "sandhi" classname: "FinnishSandhi"
               params { [speech.tts.FinnishSandhiResourceParams.id] {
                 rules_file { path: "rules" } exception_words_file { path: "exceptions" }
                 glottalizing_words_file { path: "glottalizing" } } } }
    resource { name: "finnish" classname: "FinnishPronounce"
               params { [speech.tts.FinnishPronounceResourceParams.id] { ref {
                 grm_far_ref: "grammar" basic_homographs_ref: "homographs"
                 finnish_sandhi_ref: "sandhi" } } } }
    resource { name: "pronounce_grm" classname: "PronounceGrm"
               params { [speech.tts.PronounceGrmResourceParams.id] { ref {
                 grm_far_ref: "grammar" } } } }
    resource { name: "compound_grm" classname: "CompoundPronounceGrm"
               params { [speech.tts.PronounceGrmResourceParams.id] { ref {
                 grm_far_ref: "grammar" basic_homographs_ref: "homographs" } } } })";

class PronounceStages : public testing::Test {
 protected:
  void SetUp() override {
    voice_.Write("phonology", Definitions().SerializeAsString());
    voice_.Write("words", kWords);
    voice_.Write("engine", "");
    voice_.Write("homographs", "");
    using namespace nlp_fst::rules;
    voice_.Write(
        "rules.far",
        ArchiveImage({{"COMPOUND", Closure(Union({CopyAnyExcept("/", 1), Cross("/", ".")}))}}));
    voice_.Write("rules", "");
    voice_.Write("exceptions", "");
    voice_.Write("glottalizing", "tule\n");
  }

  sarno::Res BuildResource(const std::string& name) {
    return voice_.BuildDefined(kResources, name);
  }

  // A pipeline of the voice's resources and one stage, which gets these params.
  sarno::Res BuildStage(const std::string& classname, const std::string& params) {
    return pipeline_.Build(kResources +
                               " stream { name: 'in' classname: 'DataQueueStream' }"
                               " stream { name: 'stage' classname: '" +
                               classname + "' params { " + params +
                               " } } connect { from: 'in' to: 'stage' }",
                           voice_.path());
  }

  // Each word as its id and pronunciation after the stage, which must leave a sound structure.
  std::vector<std::string> Run(const Utterance& utterance) {
    Utterance result;
    const sarno::Res read = pipeline_.Run("in", "stage", utterance, &result);
    EXPECT_TRUE(read.ok()) << read.message();
    if (!read.ok()) return {};
    EXPECT_TRUE(CheckIntegrity(result.linguistic()));
    std::vector<std::string> words;
    for (const Word& word : result.linguistic().words()) {
      words.push_back(word.id() + ": " + WordPronunciationString(result, word));
    }
    return words;
  }

  test_support::VoiceFolder voice_;
  test_support::VoicePipeline pipeline_;
};

constexpr char kReferences[] = "[speech.tts.ResourceReferenceParams.id] ";

TEST_F(PronounceStages, ChineseStagesPronounceByCharacterAndApplyTheThirdToneRule) {
  const sarno::Res bare = BuildStage("ChineseSandhiStream", "");
  EXPECT_EQ(bare.code(), sarno::kStatusInvalidParams);
  EXPECT_THAT(bare.message(),
              testing::EndsWith(": This stream expects resource reference params."));

  ASSERT_TRUE(BuildStage("ChineseSandhiStream", kReferences + std::string("{}")).ok());
  Utterance tones;
  test_support::AddWord(&tones, "nihao", LexiconProto::Entry::UNSPECIFIED,
                        {{3, {"n", "i"}}, {3, {"k", "a"}}});
  for (Phoneme& phoneme : *tones.mutable_linguistic()->mutable_phonemes()) {
    phoneme.set_vowel(phoneme.name() == "i" || phoneme.name() == "a");
  }
  EXPECT_THAT(Run(tones), ElementsAre("nihao: n i2 . k a3"));

  // An empty generator name is not looked up; the homograph defaults are required.
  ASSERT_TRUE(BuildStage("ChinesePronounceStream",
                         kReferences + std::string("{ basic_homographs_ref: 'homographs' "
                                                   "pronunciation_generator_ref: '' }"))
                  .ok());
  EXPECT_THAT(
      Run(test_support::WordsWithTokens("words { type: EXL variant: 'xx-YY.0' spelling: '好你' }")),
      ElementsAre("好你: k a3 . n i3"));
  EXPECT_EQ(BuildStage("ChinesePronounceStream", kReferences + std::string("{}")).code(),
            sarno::kStatusResourceNotDefined);
}

TEST_F(PronounceStages, TheLexiconStageGoesOnWithoutGeneratorOrCrossLingualLexicons) {
  // A generator reference that is set but names nothing warns; missing cross-lingual lexicons are
  // only absent.
  const host::LogCapture log;
  ASSERT_TRUE(BuildStage("PronounceStream",
                         kReferences + std::string("{ pronunciation_generator_ref: '' "
                                                   "cross_lingual_lexicons_ref: 'absent' }"))
                  .ok());
  EXPECT_TRUE(log.Contains("Language has no G2P models."));
  EXPECT_THAT(Run(test_support::WordsWithTokens(
                  "words { id: 'kala' variant: 'xx-YY.0' spelling: 'kala' }")),
              ElementsAre("kala: k a1 . l a0"));
}

TEST_F(PronounceStages, FinnishBuildersNeedTheirFilesReferencesAndHomographs) {
  struct Case {
    const char* classname;
    const char* params;
    int code;
    const char* message;
  };
  const Case cases[] = {
      // The second file is reported missing though the third is missing too.
      {"FinnishSandhi",
       "[speech.tts.FinnishSandhiResourceParams.id] { rules_file { path: 'rules' } }",
       sarno::kStatusInvalidParams, "Failed to FinnishSandhi's exception_words_file!"},
      {"FinnishSandhi", "[speech.tts.FinnishSandhiResourceParams.id] {}",
       sarno::kStatusInvalidParams, "Failed to FinnishSandhi's rules_file!"},
      {"FinnishSandhi",
       "[speech.tts.FinnishSandhiResourceParams.id] { rules_file { path: 'bad_rules' }"
       " exception_words_file { path: 'exceptions' }"
       " glottalizing_words_file { path: 'glottalizing' } }",
       sarno::kStatusInvalidParams, "Failed to initialize FinnishSandhi!"},
      {"FinnishPronounce", "[speech.tts.FinnishPronounceResourceParams.id] {}",
       sarno::kStatusProcessingFailed, "Resource references not found!"},
      {"FinnishPronounce",
       "[speech.tts.FinnishPronounceResourceParams.id] { ref { grm_far_ref: 'grammar' "
       "finnish_sandhi_ref: 'sandhi' } }",
       sarno::kStatusProcessingFailed, "Failed to obtain default homographs!"},
      {"FinnishPronounce", "", sarno::kStatusInvalidParams, "Invalid resource params!"},
  };
  voice_.Write("bad_rules", "suffix_rule {");
  for (const char* name :
       {"phonology", "combined_lexicon", "engine_config", "homographs", "grammar", "sandhi"}) {
    ASSERT_TRUE(BuildResource(name).ok()) << name;
  }
  const host::LogCapture log;
  int n = 0;
  for (const Case& c : cases) {
    const sarno::Res result = voice_.Build(c.classname, c.params, "refused" + std::to_string(n++));
    EXPECT_EQ(result.code(), c.code) << c.params;
    EXPECT_EQ(result.message(), c.message) << c.params;
  }
  ASSERT_TRUE(BuildResource("finnish").ok());
}

TEST_F(PronounceStages, TheFinnishStageGeminatesAfterAGlottalizingWord) {
  ASSERT_TRUE(BuildStage("FinnishPronounceStream",
                         kReferences + std::string("{ finnish_pronounce_algo_ref: "
                                                   "'finnish' }"))
                  .ok());
  EXPECT_THAT(
      Run(test_support::WordsWithTokens(
          "words { id: 'tule' variant: 'xx-YY.0' spelling: 'tule' }"
          " words { id: 'kala' variant: 'xx-YY.0' spelling: 'kala' }"
          " words { type: EXL variant: 'xx-YY.0' spelling: 'kalakin' }")),
      ElementsAre("tule: t i1 . l e0 k", "kala: k a1 . l a0", "kalakin: k a1 . l a0 . k i0 n"));
  EXPECT_EQ(BuildStage("FinnishPronounceStream", kReferences + std::string("{}")).code(),
            sarno::kStatusResourceNotDefined);
}

TEST_F(PronounceStages, GrammarBuildersResolveEveryReferenceTheyName) {
  for (const char* name :
       {"phonology", "combined_lexicon", "engine_config", "homographs", "grammar"}) {
    ASSERT_TRUE(BuildResource(name).ok()) << name;
  }
  // The plain grammar pronouncer needs no homographs, but a configuration that exists.
  EXPECT_TRUE(BuildResource("pronounce_grm").ok());
  EXPECT_EQ(voice_
                .Build("PronounceGrm",
                       "[speech.tts.PronounceGrmResourceParams.id] { ref { grm_far_ref: "
                       "'grammar' engine_config_ref: 'none' } }",
                       "no_config")
                .code(),
            sarno::kStatusResourceNotDefined);
  EXPECT_EQ(voice_.Build("PronounceGrm", "[speech.tts.PronounceGrmResourceParams.id] {}", "no_ref")
                .message(),
            "Resource references not found!");
  // Cross-lingual lexicons that do not resolve are left out.
  EXPECT_TRUE(voice_
                  .Build("PronounceGrm",
                         "[speech.tts.PronounceGrmResourceParams.id] { ref { grm_far_ref: "
                         "'grammar' cross_lingual_lexicons_ref: 'none' } }",
                         "no_cross_lingual")
                  .ok());
  // The compound pronouncer needs the homographs.
  const sarno::Res compound = voice_.Build(
      "CompoundPronounceGrm",
      "[speech.tts.PronounceGrmResourceParams.id] { ref { grm_far_ref: 'grammar' } }", "bare");
  EXPECT_EQ(compound.code(), sarno::kStatusProcessingFailed);
  EXPECT_EQ(compound.message(), "Failed to initialize data!");
  EXPECT_TRUE(BuildResource("compound_grm").ok());
}

TEST_F(PronounceStages, GrammarStagesPronounceWithTheirSharedPronouncers) {
  const std::string words =
      "words { id: 'kala' variant: 'xx-YY.0' spelling: 'kala' }"
      " words { type: EXL variant: 'xx-YY.0' spelling: 'kalatule' }";
  ASSERT_TRUE(BuildStage("PronounceGrmStream",
                         kReferences + std::string("{ pronounce_grm_algo_ref: 'pronounce_grm' }"))
                  .ok());
  EXPECT_THAT(Run(test_support::WordsWithTokens(words)), ElementsAre("kala: k a1 . l a0", ": sil"));
  ASSERT_TRUE(BuildStage("CompoundPronounceGrmStream",
                         kReferences + std::string("{ compound_pronounce_grm_algo_ref: "
                                                   "'compound_grm' }"))
                  .ok());
  EXPECT_THAT(Run(test_support::WordsWithTokens(words)),
              ElementsAre("kala: k a1 . l a0", "kalatule: k a1 . l a0 . t i1 . l e0"));
  // The grammar stage also needs the phonology, under its default name.
  EXPECT_EQ(BuildStage("PronounceGrmStream",
                       kReferences + std::string("{ phonology_ref: 'none' "
                                                 "pronounce_grm_algo_ref: 'pronounce_grm' }"))
                .code(),
            sarno::kStatusResourceNotDefined);
  // And it must be a phonology.
  EXPECT_EQ(BuildStage("PronounceGrmStream",
                       kReferences + std::string("{ phonology_ref: 'grammar' "
                                                 "pronounce_grm_algo_ref: 'pronounce_grm' }"))
                .code(),
            sarno::kStatusResourceTypeMismatch);
}

}  // namespace
}  // namespace speech::tts
