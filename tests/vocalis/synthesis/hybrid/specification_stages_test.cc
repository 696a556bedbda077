#include "vocalis/synthesis/hybrid/specification_stages.h"

#include <gmock/gmock.h>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "samples/vocalis/lstm_voice/lstm_voice_sample.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/messages/messages.h"
#include "tests/support/stages/feeding.h"
#include "tests/support/voice_folder/voice_folder.h"
#include "vocalis/schemas/controller/session_params.pb.h"
#include "vocalis/schemas/markup/tts_markup.pb.h"
#include "vocalis/schemas/params/resource_reference_params.pb.h"
#include "vocalis/schemas/pipeline/params.pb.h"
#include "vocalis/synthesis/hybrid/hybrid_resources.h"

namespace speech::tts {
namespace {

using ::testing::HasSubstr;

std::unique_ptr<sarno::InputStream> Stage(const char* classname, const sarno::Params& params,
                                          const test_support::VoiceFolder* voice = nullptr) {
  std::unique_ptr<sarno::InputStream> stage;
  EXPECT_TRUE(sarno::InstantiateRegistered(classname, &stage).ok()) << classname;
  stage->set_name(classname);
  if (voice != nullptr) {
    stage->set_resource_manager(const_cast<sarno::ResourceManager*>(&voice->manager()));
  }
  EXPECT_TRUE(stage->Init(params).ok());
  return stage;
}

TEST(SpecificationStagesTest, ModelLabelsBecomeAMinimalUtterance) {
  sarno::Params params;
  params.MutableExtension(SessionParams::id)->set_session_id(7);
  auto stage = Stage("OnlyMlfInputStream", params);
  test_support::Feed<Sentence>(stage.get(),
                               {"say { text: 'a' } say { text: 'b' } say { text: 'c' }"});
  const auto utterance = test_support::Next<fenra::UtteranceP>(stage.get());
  EXPECT_EQ(utterance.id(), 7);
  EXPECT_EQ(utterance.tokens_size(), 3);
  EXPECT_EQ(utterance.words_size(), 3);
  EXPECT_EQ(utterance.syllables_size(), 3);
  EXPECT_EQ(utterance.phonemes_size(), 3);
  ASSERT_EQ(utterance.specifications_size(), 3);
  EXPECT_EQ(utterance.specifications(1).parent(), 1u);
  EXPECT_EQ(utterance.specifications(1).model_name(), "b");
  EXPECT_EQ(utterance.words(2).first_daughter(), 2u);
}

// "k a t" as one word between silences.
constexpr char kUtterance[] = R"(
  id: 42
  tokens { first_daughter: 0 last_daughter: 0 } tokens { first_daughter: 1 last_daughter: 1 }
  tokens { first_daughter: 2 last_daughter: 2 }
  words { parent: 0 first_daughter: 0 last_daughter: 0 id: "sil" }
  words { parent: 1 first_daughter: 1 last_daughter: 1 id: "cat" spelling: "cat" }
  words { parent: 2 first_daughter: 2 last_daughter: 2 id: "sil" }
  syllables { parent: 0 first_daughter: 0 last_daughter: 0 }
  syllables { parent: 1 first_daughter: 1 last_daughter: 3 stress: 1 }
  syllables { parent: 2 first_daughter: 4 last_daughter: 4 }
  phonemes { parent: 0 name: "sil" } phonemes { parent: 1 name: "k" }
  phonemes { parent: 1 name: "ae" } phonemes { parent: 1 name: "t" }
  phonemes { parent: 2 name: "sil" })";

// The fill-specification stage over a voice of these params, or null when they do not load.
std::unique_ptr<sarno::InputStream> FillSpecificationStage(test_support::VoiceFolder* voice,
                                                           const std::string& voice_params) {
  voice->Write("voice.params", voice_params);
  const sarno::Res built = voice->Build("TreeMapConfigResource",
                                        "[speech.tts.TreeMapConfigResourceParams.id] { "
                                        "data_sources { path: 'voice.params' } }",
                                        "config");
  EXPECT_TRUE(built.ok()) << built.message();
  if (!built.ok()) return nullptr;
  sarno::Params params;
  params.MutableExtension(ResourceReferenceParams::id)->set_treemap_config_ref("config");
  return Stage("Fenra1FillSpecificationStream", params, voice);
}

TEST(SpecificationStagesTest, PronunciationsGetTheirSpecification) {
  test_support::VoiceFolder voice;
  auto stage = FillSpecificationStage(&voice, samples::HmmVoiceParams("hmm"));
  ASSERT_NE(stage, nullptr);
  const std::string ready =
      std::string("event_type: TTS_EVENT_PRONUNCIATIONS_READY utterance {") + kUtterance + "}";
  test_support::Feed<TtsControllerEvent>(stage.get(),
                                         {ready, "event_type: TTS_EVENT_AUDIO_FINISHED"});
  const Fenra1ControllerEvent event = test_support::Next<Fenra1ControllerEvent>(stage.get());
  ASSERT_NE(event.utterance, nullptr);
  EXPECT_EQ(event.event->utterance().id(), 42);
  EXPECT_EQ(event.utterance->specifications().Length(), 5);
  EXPECT_EQ(event.utterance->features().Get(kUtteranceIdFeature).AsInt(), 42);

  fenra::EngineLogCapture log;
  EXPECT_EQ(test_support::NextStatus(stage.get()).code(), sarno::kStatusProcessingFailed);
}

TEST(SpecificationStagesDeathTest, AVoiceThatDoesNotNameItsUnitsEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string params = samples::HmmVoiceParams("hmm");
  const std::string line = "unit_type \"phone\" ;\n";
  ASSERT_NE(params.find(line), std::string::npos);
  params.erase(params.find(line), line.size());
  test_support::VoiceFolder voice;
  auto stage = FillSpecificationStage(&voice, params);
  ASSERT_NE(stage, nullptr);
  test_support::Feed<TtsControllerEvent>(
      stage.get(),
      {std::string("event_type: TTS_EVENT_PRONUNCIATIONS_READY utterance {") + kUtterance + "}"});
  EXPECT_DEATH(fenra::LoggingToStderr([&] { test_support::NextStatus(stage.get()); }),
               "Feature 'unit_type' not defined!");
}

// Voice params may name files that the synthesis reads or writes itself; like every data path,
// they stay below the voice's folder.
TEST(SpecificationStagesTest, TheFilesThatVoiceParamsNameStayInTheVoiceFolder) {
  const std::string source =
      "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'voice.params' } }";
  for (const char* file : {"../../../../etc/cron.d/x", "diag/../../x"}) {
    test_support::VoiceFolder voice;
    voice.Write("voice.params",
                samples::HmmVoiceParams("hmm") + "lmge_diag_file \"" + file + "\" ;\n");
    EXPECT_FALSE(voice.Build("TreeMapConfigResource", source, "config").ok()) << file;
  }
  test_support::VoiceFolder voice;
  voice.Write("voice.params",
              samples::HmmVoiceParams("hmm") + "param_scale_factors_file \"scales/../f.txt\" ;\n");
  ASSERT_TRUE(voice.Build("TreeMapConfigResource", source, "config").ok());
  EXPECT_EQ(
      voice.Get<TreeMapConfigResource>("config").config.Get("param_scale_factors_file").AsString(),
      voice.path() + "/f.txt");
}

TEST(SpecificationStagesTest, AFenra2UtteranceConvertsInDiphonesOnceThePhonologyIsThere) {
  test_support::VoiceFolder voice;
  samples::WriteLstmVoice(voice.path());
  std::unique_ptr<sarno::InputStream> refused;
  ASSERT_TRUE(sarno::InstantiateRegistered("Utt2ToUtt1ConverterStream", &refused).ok());
  refused->set_resource_manager(const_cast<sarno::ResourceManager*>(&voice.manager()));
  EXPECT_FALSE(refused->Init(sarno::Params()).ok());

  ASSERT_TRUE(voice
                  .Build("Phonology", "[speech.tts.DataSourceParams.id] { path: 'phonology.txt' }",
                         "phonology")
                  .ok());
  auto stage = Stage("Utt2ToUtt1ConverterStream", sarno::Params(), &voice);
  test_support::Feed<fenra::UtteranceP>(stage.get(), {kUtterance});
  const Fenra1ControllerEvent event = test_support::Next<Fenra1ControllerEvent>(stage.get());
  EXPECT_EQ(event.event->event_type(), TTS_EVENT_SIGNAL);
  EXPECT_EQ(event.event->utterance().id(), 42);
  EXPECT_EQ(event.utterance->phonemes().Length(), 5);
  EXPECT_EQ(event.utterance->features().Get(kUtteranceIdFeature).AsInt(), 42);
}

TEST(SpecificationStagesTest, SpecificationsSkipUtterancesOfTheOtherKind) {
  test_support::VoiceFolder voice;
  samples::WriteLstmVoice(voice.path());
  ASSERT_TRUE(voice
                  .Build("Phonology", "[speech.tts.DataSourceParams.id] { path: 'phonology.txt' }",
                         "phonology")
                  .ok());
  ASSERT_TRUE(voice
                  .Build("AddSpecificationResource",
                         "[speech.tts.AddSpecificationResourceParams.id] { phonology_ref: "
                         "'phonology' data_source { path: 'lstm_features.txt' } "
                         "specification_type: PARAMETRIC_SYNTHESIS }",
                         "features")
                  .ok());
  sarno::Params params;
  params.MutableExtension(ResourceReferenceParams::id)->set_add_specification_ref("features");
  auto stage = Stage("AddSpecificationStream", params, &voice);
  // Spoken from recordings: no parametric specification. Out of domain: one is added.
  test_support::Feed<Utterance>(stage.get(),
                                {"statistical_concatenative_data { in_domain: true }",
                                 "statistical_concatenative_data { in_domain: false }"});
  const Utterance recorded = test_support::Next<Utterance>(stage.get());
  EXPECT_FALSE(recorded.has_parametric_synthesis_data());
  fenra::EngineLogCapture log;
  sarno::MessagePtr message;
  const sarno::Res synthesized = stage->Read(&message);
  const Utterance* out = sarno::UnwrapMessage<Utterance>(message);
  ASSERT_TRUE(synthesized.ok()) << synthesized.message();
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->has_parametric_synthesis_data());
}

// The resource is also the LSTM stage's, which names its own type, so one without a type of its
// own is sound; the stage that goes by the resource's type refuses it before the first utterance.
TEST(SpecificationStagesTest, SpecificationsNeedAResourceThatNamesAList) {
  test_support::VoiceFolder voice;
  samples::WriteLstmVoice(voice.path());
  ASSERT_TRUE(voice
                  .Build("Phonology", "[speech.tts.DataSourceParams.id] { path: 'phonology.txt' }",
                         "phonology")
                  .ok());
  ASSERT_TRUE(voice
                  .Build("AddSpecificationResource",
                         "[speech.tts.AddSpecificationResourceParams.id] { phonology_ref: "
                         "'phonology' data_source { path: 'lstm_features.txt' } }",
                         "features")
                  .ok());
  sarno::Params params;
  params.MutableExtension(ResourceReferenceParams::id)->set_add_specification_ref("features");
  std::unique_ptr<sarno::InputStream> stage;
  ASSERT_TRUE(sarno::InstantiateRegistered("AddSpecificationStream", &stage).ok());
  stage->set_name("AddSpecificationStream");
  stage->set_resource_manager(const_cast<sarno::ResourceManager*>(&voice.manager()));
  const sarno::Res init = stage->Init(params);
  EXPECT_FALSE(init.ok());
  EXPECT_THAT(init.message(), testing::HasSubstr("Specification type not supported: -1"));
}

}  // namespace
}  // namespace speech::tts
