// A unit-selection voice put together from a pipeline definition, spoken by the hybrid synthesizer
// stream and by the split pipeline of fill-specification, target-cost, join-cost and wave
// generation stages.
#include <gmock/gmock.h>
#include <unistd.h>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/linguistic/test_voice.h"
#include "tests/support/linguistic/utterance_maker.h"
#include "tests/support/messages/messages.h"
#include "tests/support/stages/feeding.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "tests/support/unit_selection/composite_audio_writer.h"
#include "tests/support/unit_selection/search_voice.h"
#include "tests/support/voice_folder/voice_folder.h"
#include "tests/vocalis/synthesis/hybrid/the_cat_event.h"
#include "vocalis/framework/file/simple_file_resource.h"
#include "vocalis/framework/pipeline/pipeline_builder.h"
#include "vocalis/framework/streams/generic_streams.h"
#include "vocalis/schemas/controller/session_params.pb.h"
#include "vocalis/schemas/params/resource_reference_params.pb.h"
#include "vocalis/schemas/pipeline/params.pb.h"
#include "vocalis/schemas/resources/fenra1_wavegen_resource_params.pb.h"
#include "vocalis/synthesis/hybrid/cost_streams.h"
#include "vocalis/synthesis/hybrid/hybrid_resources.h"
#include "vocalis/synthesis/hybrid/hybrid_synthesizer_stream.h"
#include "vocalis/synthesis/hybrid/wave_generation_stream.h"
#include "vocalis/synthesis/linguistic/conversion/utterance_conversion.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"

namespace speech::tts {
namespace {

using fenra::DIUnitSelectionVoice;
using fenra::DUnitSelectionVoice;
using fenra::EngineLogCapture;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kEvent = kTheCatEvent;

// The diphones of the utterance, two models of three units each, over four recordings of a
// hundred periods.
test_support::SearchVoiceShape Shape() {
  test_support::SearchVoiceShape shape;
  shape.basetypes = {"sil-dh", "dh-@", "@-k", "k-a", "a-t", "t-sil"};
  shape.pitchmarks_per_unit = 8;
  return shape;
}

std::vector<test_support::Recording> Recordings() {
  return {test_support::SyntheticVowel("r0", 125, 700, 1200, 100),
          test_support::SyntheticVowel("r1", 160, 300, 2300, 100),
          test_support::SyntheticVowel("r2", 100, 350, 800, 100),
          test_support::SyntheticVowel("r3", 200, 500, 1500, 100)};
}

std::string ConfigText(const std::string& layout, const std::string& extra = "") {
  return test_support::SearchVoiceParamsText(
      "cost_function_set \"" + layout + "\" ;\n" +
      "specification.left.segment.this { \"description\" } ;\n"
      "specification.right.segment.this { \"description\" } ;\n"
      "specification.joint.syllable.this { \"stress\" } ;\n"
      "label_features.stress \"S\" ; label_features.description \"D\" ;\n"
      "joint_smoothing.use_prosodic_joint_smoothing false ;\n"
      "output_gain 1.0 ;\n"
      "voicemod.output_diagnostics false ;\n" +
      extra);
}

template <typename Voice>
std::string VoiceBytes(const std::string& layout) {
  auto mapped = test_support::MakeSearchVoice<Voice>(
      Shape(), test_support::SearchVoiceParams("cost_function_set \"" + layout + "\" ;"));
  EXPECT_NE(mapped, nullptr);
  return mapped != nullptr ? mapped->bytes : "";
}

// The voice's pipeline: its resources, the hybrid synthesizer stream ("synthesis") and the split
// pipeline ("fill", "target", "join", "wavegen"). The audio's data source is of `audio_type`.
std::string Definition(const std::string& layout, const std::string& audio_type = "FILE") {
  return R"(
    resource { name: 'config' classname: 'TreeMapConfigResource' params {
      [speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'voice.params' } } } }
    resource { name: 'phonology' classname: 'Phonology' params {
      [speech.tts.DataSourceParams.id] { path: 'phonology' } } }
    resource { name: 'audio' classname: 'CompositeAudioResource' params {
      [speech.tts.DataSourceParams.id] { path: 'voice.caf' type: )" +
         audio_type + R"( } } }
    resource { name: 'usel' classname: 'Fenra1UnitSelectionVoiceResource' params {
      [speech.tts.Fenra1UnitSelectionVoiceResourceParams.id] {
        data_source { path: 'voice.usel' type: MEMORY } treemap_config_ref: 'config' } } }
    resource { name: 'synthesizer' classname: 'Fenra1HybridSynthesizerResource' params {
      [speech.tts.Fenra1HybridSynthesizerResourceParams.id] {
        treemap_config_ref: 'config' composite_audio_ref: 'audio' usel_voice_ref: 'usel' } } }
    stream { name: 'synthesis' classname: 'Fenra1HybridSynthesizerStream' params {
      [speech.tts.ResourceReferenceParams.id] {
        treemap_config_ref: 'config' fenra1_hybrid_synth_ref: 'synthesizer'
        phonology_ref: 'phonology' } } }
    resource { name: 'quiet_config' classname: 'TreeMapConfigResource' params {
      [speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'quiet.params' } } } }
    stream { name: 'quiet_synthesis' classname: 'Fenra1HybridSynthesizerStream' params {
      [speech.tts.ResourceReferenceParams.id] {
        treemap_config_ref: 'quiet_config' fenra1_hybrid_synth_ref: 'synthesizer'
        phonology_ref: 'phonology' } } }
    stream { name: 'fill' classname: 'Fenra1FillSpecificationStream' params {
      [speech.tts.ResourceReferenceParams.id] { treemap_config_ref: 'config' } } }
    stream { name: 'target' classname: 'Fenra1ManhattanDTargetCost' params {
      [speech.tts.ResourceReferenceParams.id] {
        treemap_config_ref: 'config' fenra1_usel_voice_ref: 'usel' } } }
    stream { name: 'dunmorr' classname: 'Fenra1DunmorrTargetCost' params {
      [speech.tts.ResourceReferenceParams.id] {
        treemap_config_ref: 'config' fenra1_usel_voice_ref: 'usel' } } }
    stream { name: 'join' classname: 'Fenra1JoinCost)" +
         layout + R"(' params {
      [speech.tts.ResourceReferenceParams.id] {
        treemap_config_ref: 'config' fenra1_usel_voice_ref: 'usel' } } }
    stream { name: 'wrong_join' classname: 'Fenra1JoinCost)" +
         (layout == "D" ? "DI" : "D") + R"(' params {
      [speech.tts.ResourceReferenceParams.id] {
        treemap_config_ref: 'config' fenra1_usel_voice_ref: 'usel' } } }
    stream { name: 'wavegen' classname: 'Fenra1WaveGenStream' params {
      [speech.tts.Fenra1WaveGenResourceParams.id] {
        treemap_config_ref: 'config' composite_audio_ref: 'audio' } } }
  )";
}

// A voice folder with the configuration, a voice of the layout and its composite audio, and the
// resources of the voice's pipeline definition.
class UnitVoice {
 public:
  explicit UnitVoice(const std::string& layout = "D", const std::string& extra = "",
                     const std::string& audio_type = "FILE")
      : definition_(test_support::FromText<sarno::PipelineDef>(Definition(layout, audio_type))) {
    folder_.Write("voice.params", ConfigText(layout, extra));
    std::string quiet = ConfigText(layout, extra);
    quiet.replace(quiet.find("output_gain 1.0"), 15, "output_gain 0.5");
    folder_.Write("quiet.params", quiet);
    folder_.Write("voice.usel", layout == "D" ? VoiceBytes<DUnitSelectionVoice>(layout)
                                              : VoiceBytes<DIUnitSelectionVoice>(layout));
    folder_.Write("voice.caf", test_support::CompositeAudioBytes(Recordings()));
    folder_.Write("phonology", test_support::SmallDefinitions().SerializeAsString());
    const sarno::Res result = sarno::LoadResources(definition_, {folder_.path()}, &manager_);
    EXPECT_TRUE(result.ok()) << result.message();
  }

  static sarno::Params Session(bool buffered, int buffer_size, bool diagnostics = false) {
    sarno::Params params;
    SessionParams* session = params.MutableExtension(SessionParams::id);
    session->set_buffered_mode(buffered);
    session->set_audio_buffer_size(buffer_size);
    session->set_time_pointing(true);
    session->set_generate_diagnostics(diagnostics);
    return params;
  }

  // The definition's stream of that name, created for the session.
  sarno::Res CreateStream(const std::string& name, const sarno::Params& session,
                          std::shared_ptr<sarno::InputStream>* stream) const {
    for (const sarno::StreamDef& def : definition_.stream()) {
      if (def.name() == name) return sarno::CreateStream(def, session, manager_.get(), stream);
    }
    return sarno::Res(sarno::kStatusInvalidArgument, "no stream " + name);
  }

  // The streams, connected in this order, the first fed the utterance.
  std::shared_ptr<sarno::InputStream> Chain(const std::vector<std::string>& names,
                                            const sarno::Params& session) const {
    std::shared_ptr<sarno::InputStream> previous;
    for (const std::string& name : names) {
      std::shared_ptr<sarno::InputStream> stream;
      const sarno::Res result = CreateStream(name, session, &stream);
      EXPECT_TRUE(result.ok()) << name << ": " << result.message();
      if (stream == nullptr) return nullptr;
      if (previous == nullptr) {
        test_support::Feed<TtsControllerEvent>(stream.get(), {kEvent});
      } else {
        EXPECT_TRUE(stream->Connect(previous).ok());
      }
      previous = stream;
    }
    return previous;
  }

  template <typename T>
  const T& Get(const std::string& name) const {
    const T* resource = nullptr;
    EXPECT_TRUE(manager_->GetResource(name, &resource).ok()) << name;
    return *resource;
  }
  const fenra::TreeMap& config() const { return Get<TreeMapConfigResource>("config").config; }
  std::string PathOf(const std::string& name) const { return folder_.path() + "/" + name; }

 private:
  test_support::TempFolder folder_;
  sarno::PipelineDef definition_;
  std::unique_ptr<sarno::ResourceManager> manager_;
};

using TreeMap = fenra::TreeMap;

// Every sample of the events up to and including the one that finishes the audio.
std::vector<int16_t> AudioOf(sarno::InputStream* stage, int* num_events = nullptr) {
  std::vector<int16_t> samples;
  int events = 0;
  while (true) {
    sarno::MessagePtr message;
    const sarno::Res result = stage->Read(&message);
    const auto* read = sarno::UnwrapMessage<TtsControllerEvent>(message);
    if (!result.ok() || read == nullptr) {
      ADD_FAILURE() << "no audio event: " << result.message();
      break;
    }
    const TtsControllerEvent& event = *read;
    ++events;
    const std::string& bytes = event.audio().samples();
    const auto* data = reinterpret_cast<const int16_t*>(bytes.data());
    samples.insert(samples.end(), data, data + bytes.size() / 2);
    if (event.event_type() == TTS_EVENT_AUDIO_FINISHED || events > 1000) break;
  }
  if (num_events != nullptr) *num_events = events;
  return samples;
}

const char* const kLayouts[] = {"D", "DI"};

TEST(UnitSelectionPipelineTest, TheHybridStreamSpeaksTheSameWholeOrBuffered) {
  for (const char* layout : kLayouts) {
    SCOPED_TRACE(layout);
    EngineLogCapture log;
    const UnitVoice voice(layout);
    const auto& synthesizer =
        *voice.Get<Fenra1HybridSynthesizerResource>("synthesizer").synthesizer;
    EXPECT_EQ(synthesizer.unit_selection_voice(),
              voice.Get<Fenra1UnitSelectionVoiceResource>("usel").voice.get());
    EXPECT_EQ(synthesizer.composite_audio(),
              voice.Get<CompositeAudioResource>("audio").audio.get());
    EXPECT_EQ(synthesizer.SampleRate(), 16000);

    int events = 0;
    const std::vector<int16_t> whole =
        AudioOf(voice.Chain({"synthesis"}, UnitVoice::Session(false, 1024)).get(), &events);
    ASSERT_EQ(events, 1) << log.Take();
    // Six units of eight periods, of 128 samples and more each.
    EXPECT_GT(whole.size(), 6u * 8 * 80);
    EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](int16_t x) { return x > 1000; }));
    const std::vector<int16_t> buffered =
        AudioOf(voice.Chain({"synthesis"}, UnitVoice::Session(true, 500)).get(), &events);
    EXPECT_EQ(buffered, whole);
    EXPECT_EQ(events, 2 + static_cast<int>(whole.size() / 500));
  }
}

// Another program cuts the files of a voice that holds them in memory: the units and the audio are
// used in place, every unit's audio through a clone of its own, and the voice speaks on alike.
TEST(UnitSelectionPipelineTest, AVoiceHeldInMemorySpeaksOnWhenItsFilesAreCut) {
  for (const char* layout : kLayouts) {
    SCOPED_TRACE(layout);
    const UnitVoice voice(layout, "", "MEMORY");
    const sarno::Params session = UnitVoice::Session(false, 1024);
    const std::vector<int16_t> before = AudioOf(voice.Chain({"synthesis"}, session).get());
    ASSERT_FALSE(before.empty());
    for (const char* name : {"voice.usel", "voice.caf", "voice.params"}) {
      ASSERT_EQ(truncate(voice.PathOf(name).c_str(), 0), 0);
    }
    EXPECT_EQ(AudioOf(voice.Chain({"synthesis"}, session).get()), before);
  }
}

TEST(UnitSelectionPipelineTest, TheSplitPipelineSpeaksAsTheHybridStream) {
  for (const char* layout : kLayouts) {
    SCOPED_TRACE(layout);
    EngineLogCapture log;
    const UnitVoice voice(layout);
    const std::vector<int16_t> reference =
        AudioOf(voice.Chain({"synthesis"}, UnitVoice::Session(false, 1024)).get());
    ASSERT_FALSE(reference.empty());
    for (const bool buffered : {false, true}) {
      const auto split =
          voice.Chain({"fill", "target", "join", "wavegen"}, UnitVoice::Session(buffered, 700));
      EXPECT_EQ(AudioOf(split.get()), reference) << buffered << log.Take();
    }

    // The search stage leaves only the chosen units on the targets.
    const auto searched = voice.Chain({"fill", "target", "join"}, UnitVoice::Session(false, 1024));
    const auto event = test_support::Next<Fenra1ControllerEvent>(searched.get());
    ASSERT_NE(event.utterance, nullptr);
    int items = 0;
    for (const fenra::LinguisticItem* item = event.utterance->specifications().head();
         item != nullptr; item = item->next(), ++items) {
      EXPECT_TRUE(item->features().ContainsPath("path_0.unit_id"));
      for (const char* key :
           {"model_scores", "model_scores_diag", "unit_scores", "fast_mf", "dynamic_unit"}) {
        EXPECT_FALSE(item->Has(key)) << key;
      }
    }
    EXPECT_EQ(items, 6);
  }
}

TEST(UnitSelectionPipelineTest, AStageThatCannotDoItsWorkFailsTheRequest) {
  const UnitVoice voice("D");
  const struct {
    std::vector<std::string> stages;
    const char* logged;
  } kCases[] = {
      // The search of the other layout would misread the voice's records.
      {{"fill", "target", "wrong_join"}, "not of the DI layout"},
      {{"fill", "dunmorr", "join"}, "no dunmorr data"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.logged);
    EngineLogCapture log;
    const auto chain = voice.Chain(c.stages, UnitVoice::Session(false, 1024));
    EXPECT_FALSE(test_support::NextStatus(chain.get()).ok());
    EXPECT_THAT(log.Take(), HasSubstr(c.logged));
  }
}

// Without a target cost there are no scores to search: the search ends the process.
TEST(UnitSelectionPipelineDeathTest, ASearchWithoutATargetCostEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const UnitVoice voice("D");
  const auto chain = voice.Chain({"fill", "join"}, UnitVoice::Session(false, 1024));
  EXPECT_DEATH(fenra::LoggingToStderr([&] { test_support::NextStatus(chain.get()); }),
               "Feature 'model_scores' not defined!");
}

// A pipeline that leaves out the search: the wave stage has no chosen units to play.
TEST(UnitSelectionPipelineTest, WithoutChosenUnitsTheWaveStageFails) {
  const UnitVoice voice("D");
  EngineLogCapture log;
  const auto whole = voice.Chain({"fill", "target", "wavegen"}, UnitVoice::Session(false, 700));
  EXPECT_EQ(test_support::NextStatus(whole.get()).message(), "Error while generating waveform");
  // Buffered, the pronunciations go out first and the first chunk fails.
  const auto buffered = voice.Chain({"fill", "target", "wavegen"}, UnitVoice::Session(true, 700));
  EXPECT_EQ(test_support::Next<TtsControllerEvent>(buffered.get()).event_type(),
            TTS_EVENT_PRONUNCIATIONS_READY);
  EXPECT_EQ(test_support::NextStatus(buffered.get()).message(), "Buffered synthesis failed");
}

TEST(UnitSelectionPipelineTest, DiagnosticsNameEachUnitsRecordingAndStayOutOfTheSharedConfig) {
  EngineLogCapture log;
  const UnitVoice voice("D");
  const auto chain =
      voice.Chain({"fill", "target", "join", "wavegen"}, UnitVoice::Session(false, 1024, true));
  const auto event = test_support::Next<TtsControllerEvent>(chain.get());
  EXPECT_FALSE(voice.config().Contains("diag"));
  ASSERT_EQ(event.utterance().specifications_size(), 6) << log.Take();
  float last_end = 0;
  for (const fenra::Specification& specification : event.utterance().specifications()) {
    // Whole mode times every unit.
    ASSERT_TRUE(specification.has_end());
    EXPECT_GT(specification.end(), last_end);
    last_end = specification.end();
    fenra::TreeMap features;
    ASSERT_TRUE(fenra::TreeMap::ParseDefinitions(specification.fenra1_diagnostics(), &features));
    const fenra::Val* id = features.FindAtPath("path_0.filename_id");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(specification.filename(), "r" + std::to_string(id->AsInt()));
  }
}

// The features of every specification as synthesis left them, from the event's diagnostics.
std::vector<TreeMap> DiagnosedFeatures(const TtsControllerEvent& event) {
  std::vector<TreeMap> all;
  for (const fenra::Specification& specification : event.utterance().specifications()) {
    TreeMap features;
    EXPECT_TRUE(fenra::TreeMap::ParseDefinitions(specification.fenra1_diagnostics(), &features));
    all.push_back(std::move(features));
  }
  return all;
}

const std::vector<std::string> kHybridStream = {"synthesis"};
const std::vector<std::string> kSplitPipeline = {"fill", "target", "join", "wavegen"};

// Only a search with "diag" writes every model's target cost and the record of the chosen unit's
// model; the hybrid stream and the split pipeline both get it from the session.
TEST(UnitSelectionPipelineTest, BothRoadsKeepTheFullSearchRecordsWithTheSessionsDiagnostics) {
  for (const char* layout : kLayouts) {
    const UnitVoice voice(layout);
    for (const auto* stages : {&kHybridStream, &kSplitPipeline}) {
      SCOPED_TRACE(std::string(layout) + " " + stages->front());
      EngineLogCapture log;
      const auto chain = voice.Chain(*stages, UnitVoice::Session(false, 1024, true));
      const std::vector<TreeMap> features =
          DiagnosedFeatures(test_support::Next<TtsControllerEvent>(chain.get()));
      ASSERT_EQ(features.size(), 6u) << log.Take();
      for (const TreeMap& item : features) {
        const fenra::Val* models = item.Find("models");
        ASSERT_NE(models, nullptr);
        ASSERT_NE(models->AsMap(), nullptr);
        EXPECT_FALSE(models->AsMap()->empty());
        const fenra::Val* model_id = item.FindAtPath("path_0.selected.model_id");
        ASSERT_NE(model_id, nullptr);
        // The chosen unit's model is one of those scored, with the score it had there.
        const fenra::Val* scored = models->AsMap()->Find(std::to_string(model_id->AsInt()));
        ASSERT_NE(scored, nullptr);
        const fenra::Val* selected = item.FindAtPath("path_0.selected_model.score");
        ASSERT_NE(selected, nullptr);
        EXPECT_FLOAT_EQ(selected->AsFloat(), scored->AsFloat());
      }
      // Each stage switched them on in its own copy of the configuration.
      EXPECT_FALSE(voice.config().Contains("diag"));
    }
  }
}

// Dynamic weighting weighs the cost components that only the session's diagnostics keep. Its join
// features must add up to each join cost, which holds the base-type join cost of the slot.
TEST(UnitSelectionPipelineTest, DynamicWeightingSearchesWithTheSessionsDiagnostics) {
  const std::string settings =
      "dynamic_weighting true ; dynamic_weighting_parameters.set_weights_to_one true ;"
      "dynamic_weighting_parameters.target_features { \"phon_pos\" } ;"
      "dynamic_weighting_parameters.join_features ";
  const struct {
    const char* join_features;
    const char* logged;  // Empty: the search finds a path.
  } kCases[] = {
      {"{ \"unit_join_cost\" \"base_type_join_cost\" }", ""},
      // Into "dh-@" the join cost holds 1 for the fricative "dh", which these components miss.
      {"{ \"unit_join_cost\" }", "Join cost doesn't match"},
  };
  for (const auto& c : kCases) {
    const UnitVoice voice("D", settings + c.join_features + " ;");
    for (const auto* stages : {&kHybridStream, &kSplitPipeline}) {
      SCOPED_TRACE(std::string(c.join_features) + " " + stages->front());
      EngineLogCapture log;
      const auto chain = voice.Chain(*stages, UnitVoice::Session(false, 1024, true));
      if (*c.logged != 0) {
        EXPECT_FALSE(test_support::NextStatus(chain.get()).ok());
        EXPECT_THAT(log.Take(), HasSubstr(c.logged));
      } else {
        const std::vector<TreeMap> features =
            DiagnosedFeatures(test_support::Next<TtsControllerEvent>(chain.get()));
        ASSERT_EQ(features.size(), 6u) << log.Take();
        for (const TreeMap& item : features) {
          const fenra::Val* weight = item.FindAtPath("path_0.dynamic_weights.unit_join_cost");
          ASSERT_NE(weight, nullptr);
          EXPECT_EQ(weight->AsFloat(), 1.0f);
        }
      }
      // Without the session's diagnostics there are no components to weigh.
      const auto plain = voice.Chain(*stages, UnitVoice::Session(false, 1024));
      EXPECT_FALSE(test_support::NextStatus(plain.get()).ok());
      EXPECT_THAT(log.Take(), HasSubstr("Diag must be set to run DynamicWeightingSearchLattice."));
    }
  }
}

// The stage "quiet_synthesis" reads a configuration of half the output gain, which the synthesizer
// does not use. The session's diagnostics change neither the configuration nor the audio.
TEST(UnitSelectionPipelineTest, DiagnosticsKeepTheSynthesizersOwnConfigurationAndAudio) {
  EngineLogCapture log;
  const UnitVoice voice("D");
  const std::vector<int16_t> reference =
      AudioOf(voice.Chain({"synthesis"}, UnitVoice::Session(false, 1024)).get());
  ASSERT_FALSE(reference.empty());
  for (const char* stage : {"synthesis", "quiet_synthesis"}) {
    for (const bool buffered : {false, true}) {
      SCOPED_TRACE(std::string(stage) + (buffered ? " buffered" : " whole"));
      const auto chain = voice.Chain({stage}, UnitVoice::Session(buffered, 500, true));
      if (buffered) {
        // The pronunciations come first, with the full search records.
        const auto first = test_support::Next<TtsControllerEvent>(chain.get());
        ASSERT_EQ(first.event_type(), TTS_EVENT_PRONUNCIATIONS_READY);
        const std::vector<TreeMap> features = DiagnosedFeatures(first);
        ASSERT_EQ(features.size(), 6u) << log.Take();
        for (const TreeMap& item : features) EXPECT_TRUE(item.Contains("models"));
      }
      EXPECT_EQ(AudioOf(chain.get()), reference) << log.Take();
      EXPECT_EQ(AudioOf(voice.Chain({stage}, UnitVoice::Session(buffered, 500)).get()), reference);
    }
  }
}

TEST(WaveGenStreamTest, RefusesBuffersThatCannotHoldAChunk) {
  const UnitVoice voice("D");
  for (const int size : {0, -5, (1 << 20) + 1}) {
    std::shared_ptr<sarno::InputStream> stream;
    EXPECT_FALSE(voice.CreateStream("wavegen", UnitVoice::Session(true, size), &stream).ok())
        << size;
  }
  EngineLogCapture log;
  EXPECT_EQ(Fenra1WaveGenStream().SampleRate(), -1);
  EXPECT_THAT(log.Take(), HasSubstr("Failed to get sample rate. Invalid composite audio!"));
}

// Builds one resource in a folder that holds the config, the voice and the audio of UnitVoice.
class ResourceFolder {
 public:
  explicit ResourceFolder(const std::string& config = ConfigText("D")) {
    folder_.Write("voice.params", config);
    static const std::string* const kVoice = new std::string(VoiceBytes<DUnitSelectionVoice>("D"));
    static const std::string* const kHmmVoice = new std::string(samples::HmmVoiceFile());
    folder_.Write("voice.usel", *kVoice);
    folder_.Write("voice.caf", test_support::CompositeAudioBytes(Recordings()));
    folder_.Write("voice.hmm", *kHmmVoice);
    folder_.Write("garbage", "QUINTELO-VESK7\r\nnot a voice");
    folder_.Write("hmm_header", "QUINTELO-VESK2\r\n");
    folder_.Write("text_voice_header", "QUINTELO-VESK0\r\n");
    EXPECT_TRUE(Build("TreeMapConfigResource", "config",
                      "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: "
                      "'voice.params' } }")
                    .ok());
  }
  sarno::Res Build(const char* classname, const char* name, const std::string& params) {
    return folder_.Build(classname, params, name);
  }
  sarno::Res BuildVoice(const std::string& path, bool dunmorr = false) {
    return Build("Fenra1UnitSelectionVoiceResource", "usel",
                 "[speech.tts.Fenra1UnitSelectionVoiceResourceParams.id] { data_source { path: '" +
                     path + "' type: MEMORY } treemap_config_ref: 'config' " +
                     (dunmorr ? "dunmorr_gaussian_sequence_signature_indexing: true" : "") + " }");
  }

 private:
  test_support::VoiceFolder folder_;
};

TEST(UnitSelectionResourcesTest, RefuseWhatTheyCannotUse) {
  std::string without_method = ConfigText("D");
  without_method.replace(without_method.find("synthesis_method"),
                         std::string("synthesis_method \"unit_selection\" ;").size(), "");
  const std::string without_weights =
      std::string(test_support::kTestVoicePhoneDefs) +
      "unit_type \"diphone\" ; synthesis_method \"unit_selection\" ;"
      " target_cost_method \"manhattan\" ; cost_function_set \"D\" ;";
  const struct {
    std::string config;
    const char* path;
    bool dunmorr;
    const char* message;  // Empty: the voice builds.
  } kCases[] = {
      {ConfigText("D"), "voice.usel", false, ""},
      {ConfigText("D"), "absent.usel", false, "Cannot open \"absent.usel\" for reading"},
      {ConfigText("D"), "garbage", false, "Unsupported voice type"},
      {ConfigText("D"), "hmm_header", false, "Expecting memory mapped unit selection voice"},
      {ConfigText("D"), "text_voice_header", false, "Expecting memory mapped unit selection voice"},
      {without_method, "voice.usel", false, "Synthesis method not specified in configuration"},
      {ConfigText("D"), "voice.caf", false, "Unsupported voice type"},
      // A voice without its cost weights would search with costs of nothing.
      {without_weights, "voice.usel", false, "Failed to configure unit selection voice"},
      {ConfigText("D"), "voice.usel", true, "Fenra1 voices do not support dunmorr anymore."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    EngineLogCapture log;
    ResourceFolder folder(c.config);
    const sarno::Res result = folder.BuildVoice(c.path, c.dunmorr);
    if (*c.message == 0) {
      EXPECT_TRUE(result.ok()) << result.message();
    } else {
      EXPECT_EQ(result.message(), c.message);
      EXPECT_EQ(result.code(), sarno::kStatusInvalidParams);
    }
  }
}

TEST(UnitSelectionResourcesTest, CompositeAudioNeedsAReadableIndex) {
  const struct {
    const char* params;
    const char* message;
  } kCases[] = {
      {"[speech.tts.DataSourceParams.id] { path: 'voice.caf' }", ""},
      {"", "Invalid params: expected DataSourceParams!"},
      {"[speech.tts.DataSourceParams.id] { path: 'absent.caf' }", "Failed to open CAF data source"},
      {"[speech.tts.DataSourceParams.id] { path: 'garbage' }",
       "Failed to load composite audio index"},
  };
  for (const auto& c : kCases) {
    EngineLogCapture log;
    ResourceFolder folder;
    const sarno::Res result = folder.Build("CompositeAudioResource", "audio", c.params);
    EXPECT_EQ(result.message(), c.message) << c.params;
  }
}

TEST(UnitSelectionResourcesTest, TheSynthesizerBorrowsEitherTheHmmVoiceOrTheUnits) {
  EngineLogCapture log;
  ResourceFolder folder;
  ASSERT_TRUE(folder
                  .Build("HmmVoiceResource", "hmm",
                         "[speech.tts.HmmVoiceResourceParams.id] { data_source { path: "
                         "'voice.hmm' } treemap_config_ref: 'config' }")
                  .ok());
  // With an HMM voice the unit references are not looked up at all.
  EXPECT_TRUE(folder
                  .Build("Fenra1HybridSynthesizerResource", "hmm_synthesizer",
                         "[speech.tts.Fenra1HybridSynthesizerResourceParams.id] { "
                         "treemap_config_ref: 'config' hmm_voice_ref: 'hmm' "
                         "composite_audio_ref: 'nothing' usel_voice_ref: 'nobody' }")
                  .ok());
  // Without one the audio is looked up first.
  EXPECT_EQ(folder
                .Build("Fenra1HybridSynthesizerResource", "unit_synthesizer",
                       "[speech.tts.Fenra1HybridSynthesizerResourceParams.id] { "
                       "treemap_config_ref: 'config' composite_audio_ref: 'nothing' "
                       "usel_voice_ref: 'nobody' }")
                .message(),
            "Resource 'nothing' not defined");
}

// A synthesizer given an HMM voice, a unit-selection voice of the D layout and its audio directly,
// as no resource holds them all.
class DirectSynthesizer {
 public:
  explicit DirectSynthesizer(const std::string& config_layout = "D", const std::string& extra = "")
      : params_(test_support::ParseParams(ConfigText(config_layout, extra))),
        units_(test_support::MakeSearchVoice<DUnitSelectionVoice>(
            Shape(), test_support::SearchVoiceParams("cost_function_set \"D\" ;"))),
        audio_file_(test_support::OpenBytes(test_support::CompositeAudioBytes(Recordings()))),
        hmm_file_(test_support::OpenBytes(samples::HmmVoiceFile())) {
    EXPECT_TRUE(composite_.Load(audio_file_.get()));
    hmm_ = fenra::hmm::HmmVoice::Read(*hmm_file_);
    EXPECT_NE(hmm_, nullptr);
    synthesizer_.set_params(&params_);
    EXPECT_TRUE(synthesizer_.CompileLinguisticAttributes());
    synthesizer_.SetUnitSelectionVoice(&units_->voice, /*owned=*/false);
    synthesizer_.SetCompositeAudio(&composite_, /*owned=*/false);
    synthesizer_.SetHmmVoice(hmm_.get(), /*owned=*/false);
  }

  // The utterance of kEvent with its specification.
  std::unique_ptr<fenra::SynthesisRequest> Request() {
    auto request = std::make_unique<fenra::SynthesisRequest>();
    request->utterance = std::make_unique<fenra::LinguisticUtterance>();
    const auto event = test_support::FromText<TtsControllerEvent>(kEvent);
    EXPECT_TRUE(fenra::ConvertUtterance(true, event.utterance(), false, request->utterance.get()));
    fenra::LinguisticBuilder builder(params_, synthesizer_.attributes());
    EXPECT_TRUE(synthesizer_.MakeSpecification(&builder, request.get()));
    return request;
  }

  fenra::HybridSynthesizer& synthesizer() { return synthesizer_; }

 private:
  fenra::TreeMap params_;
  std::unique_ptr<test_support::MappedVoice<DUnitSelectionVoice>> units_;
  std::unique_ptr<FileResource> audio_file_;
  fenra::CompositeAudio composite_;
  std::unique_ptr<FileResource> hmm_file_;
  std::unique_ptr<fenra::hmm::HmmVoice> hmm_;
  fenra::HybridSynthesizer synthesizer_;
};

TEST(HybridUnitSelectionTest, EitherMethodTakesTheOthersProsody) {
  for (const char* config : {"synthesis_method \"unit_selection\" ; prosody_method \"hmm\" ;",
                             "synthesis_method \"hmm\" ; prosody_method \"unit_selection\" ;"}) {
    SCOPED_TRACE(config);
    EngineLogCapture log;
    DirectSynthesizer direct("D", config);
    fenra::HybridSynthesizer& synthesizer = direct.synthesizer();
    EXPECT_EQ(synthesizer.SampleRate(), 16000);
    auto request = direct.Request();
    ASSERT_TRUE(synthesizer.RunSynthesis(request.get(), 1)) << log.Take();
    // Either way the units were searched, and their targets released.
    const fenra::LinguisticItem* item = request->utterance->specifications().head();
    EXPECT_TRUE(item->features().ContainsPath("path_0.unit_id"));
    EXPECT_FALSE(item->Has("model_scores"));
    ASSERT_TRUE(synthesizer.GenerateWaveform(request.get())) << log.Take();
    EXPECT_GT(request->waveform->get()->samples.size(), 1000u);
  }
}

// A copycat source gives the units its timing and pitch as their targets, in place of the
// configured HMM prosody; a source of other units is refused before anything is searched.
TEST(HybridUnitSelectionTest, TakesItsTargetsFromACopycatSource) {
  DirectSynthesizer direct("D", "prosody_method \"hmm\" ;");
  fenra::HybridSynthesizer& synthesizer = direct.synthesizer();
  auto source = direct.Request();
  float end = 0;
  for (fenra::LinguisticItem* phoneme = source->utterance->phonemes().head(); phoneme != nullptr;
       phoneme = phoneme->next()) {
    phoneme->features().SetFloat("start", end);
    end += 0.2f;
    phoneme->features().SetFloat("end", end);
  }
  fenra::Track f0;
  f0.Resize(static_cast<int>(end * 100) + 1, 1);
  for (int frame = 0; frame < f0.num_frames(); ++frame) {
    f0.Time(frame) = frame * 0.01f;
    f0.Value(frame, 0) = 150;
  }
  EngineLogCapture log;
  auto request = direct.Request();
  ASSERT_TRUE(synthesizer.RunSynthesis(request.get(), 1, source->utterance.get(), &f0))
      << log.Take();
  const auto target = [](const fenra::LinguisticItem& item, const char* path) {
    const fenra::Val* value = item.features().FindAtPath(path);
    return value != nullptr ? value->AsFloat() : -1;
  };
  for (const fenra::LinguisticItem* item = request->utterance->specifications().head();
       item != nullptr; item = item->next()) {
    EXPECT_FLOAT_EQ(target(*item, "uf.val_duration"), 0.2f);
    EXPECT_FLOAT_EQ(target(*item, "uf.val_f0_mid"), 150);
    EXPECT_TRUE(item->features().ContainsPath("path_0.unit_id"));
  }
  EXPECT_FALSE(request->copycat);

  const auto other = test_support::MakeUtterance("w: a b", test_support::Units::kDiphones);
  auto refused = direct.Request();
  EXPECT_FALSE(synthesizer.RunSynthesis(refused.get(), 1, other.get(), &f0));
  EXPECT_THAT(log.Take(), HasSubstr("The same utterance length must be chosen"));
  EXPECT_FALSE(refused->utterance->specifications().head()->features().Contains("path_0"));
}

// A transplant of the units' prosody that fails (here: there is no specification to take it) ends
// the request; HMM synthesis is not run on targets that never received it.
TEST(HybridUnitSelectionTest, AFailedTransplantOfTheUnitsProsodyEndsTheRequest) {
  DirectSynthesizer direct("D", "synthesis_method \"hmm\" ; prosody_method \"unit_selection\" ;");
  auto request = direct.Request();
  request->utterance = std::make_unique<fenra::LinguisticUtterance>();
  EngineLogCapture log;
  EXPECT_FALSE(direct.synthesizer().RunSynthesis(request.get(), 1));
  const std::string messages = log.Take();
  EXPECT_THAT(messages, HasSubstr("Specification is empty!"));
  EXPECT_THAT(messages, Not(HasSubstr("HMM synthesis error")));
  EXPECT_EQ(request->waveform, nullptr);
}

// Phone units have no path to take the HMM prosody from before they are searched: the transplant
// says so, and the units are searched on their own targets.
TEST(HybridUnitSelectionTest, PhoneUnitsWithoutHmmProsodyAreSearchedOnTheirOwnTargets) {
  DirectSynthesizer direct("D", "prosody_method \"hmm\" ;");
  auto request = direct.Request();
  TreeMap params = test_support::ParseParams(ConfigText("D", "prosody_method \"hmm\" ;"));
  params.SetString("unit_type", "phone");
  request->params = &params;
  EngineLogCapture log;
  ASSERT_TRUE(direct.synthesizer().RunSynthesis(request.get(), 1));
  EXPECT_THAT(log.Take(), HasSubstr("Transplant prosody for phones voice doesn't exist"));
  EXPECT_TRUE(
      request->utterance->specifications().head()->features().ContainsPath("path_0.unit_id"));
  EXPECT_FALSE(request->copycat);
}

// The keys that choose the method, its cost and its search, and whether the units are phones or
// diphones, have no default: a configuration without one that a call reads ends the process with
// the map's line naming it.
TEST(HybridUnitSelectionDeathTest, AConfigurationWithoutAKeyItReadsEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using Call = void (*)(fenra::HybridSynthesizer&, fenra::SynthesisRequest*);
  const Call run = [](fenra::HybridSynthesizer& synthesizer, fenra::SynthesisRequest* request) {
    synthesizer.RunSynthesis(request, 1);
  };
  const struct {
    const char* config;
    const char* key;
    Call call;
  } kCases[] = {
      {"", "synthesis_method", run},
      {"", "target_cost_method", run},
      {"", "cost_function_set", run},
      // The search, the HMM prosody for units and the units' prosody for HMM each read it.
      {"", "unit_type", run},
      {"prosody_method \"hmm\" ;", "unit_type", run},
      {"synthesis_method \"hmm\" ; prosody_method \"unit_selection\" ;", "unit_type", run},
      {"", "synthesis_method",
       [](fenra::HybridSynthesizer& synthesizer, fenra::SynthesisRequest* request) {
         synthesizer.GenerateWaveform(request);
       }},
      {"", "synthesis_method",
       [](fenra::HybridSynthesizer& synthesizer, fenra::SynthesisRequest* request) {
         synthesizer.NewSynthesisState(request);
       }},
      {"synthesis_method \"tamsel\" ;", "unit_type",
       [](fenra::HybridSynthesizer& synthesizer, fenra::SynthesisRequest* request) {
         fenra::UnitSelectionSynthesisState state;
         int16_t samples[10];
         synthesizer.SynthesizeBuffered(request, samples, 10, &state);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.config) + c.key);
    DirectSynthesizer direct("D", c.config);
    auto request = direct.Request();
    TreeMap params = test_support::ParseParams(ConfigText("D", c.config));
    params.Erase(c.key);
    request->params = &params;
    EXPECT_DEATH(fenra::LoggingToStderr([&] { c.call(direct.synthesizer(), request.get()); }),
                 "Feature '" + std::string(c.key) + "' not defined!");
  }
  // With both voices lent, the sample rate follows the configured method.
  const fenra::TreeMap params = test_support::ParseParams("unit_type \"phone\" ;");
  DirectSynthesizer direct("D");
  fenra::HybridSynthesizer& synthesizer = direct.synthesizer();
  synthesizer.set_params(&params);
  EXPECT_DEATH(fenra::LoggingToStderr([&] { synthesizer.SampleRate(); }),
               "Feature 'synthesis_method' not defined!");
}

TEST(HybridUnitSelectionTest, ARequestWithoutUnitsToPlayFails) {
  const struct {
    const char* layout;
    const char* extra;
    const char* logged;
  } kCases[] = {
      // The configuration names the other layout: neither its cost nor its search may read the
      // voice's records.
      {"DI", "", "The target cost needs a loaded voice of its own layout"},
      {"D", "target_cost_method \"dunmorr\" ;", "Dunmorr currently not supported on Android"},
      {"D", "hybrid_type \"tamsel\" ;", "Tamsel: Currently not supported"},
      {"D", "synthesis_method \"lpc\" ;", "Unknown synthesis method 'lpc'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.logged);
    EngineLogCapture log;
    DirectSynthesizer direct(c.layout, c.extra);
    fenra::HybridSynthesizer& synthesizer = direct.synthesizer();
    auto request = direct.Request();
    EXPECT_FALSE(synthesizer.RunSynthesis(request.get(), 1));
    EXPECT_THAT(log.Take(), HasSubstr(c.logged));
    if (std::string(c.extra).find("lpc") != std::string::npos) continue;
    EXPECT_FALSE(synthesizer.GenerateWaveform(request.get()));
    EXPECT_EQ(synthesizer.NewSynthesisState(request.get()), nullptr);
    EXPECT_THAT(log.Take(), HasSubstr("No units have been selected"));
  }
}

TEST(HybridUnitSelectionTest, WithoutItsVoiceOrAudioTheUnitMethodFailsCleanly) {
  EngineLogCapture log;
  const fenra::TreeMap params = test_support::ParseParams(ConfigText("D"));
  fenra::HybridSynthesizer synthesizer;
  synthesizer.set_params(&params);
  ASSERT_TRUE(synthesizer.CompileLinguisticAttributes());
  fenra::SynthesisRequest request;
  request.utterance = test_support::TargetsNamed({"sil-dh"});
  EXPECT_FALSE(synthesizer.RunSynthesis(&request, 1));
  EXPECT_THAT(log.Take(), HasSubstr("Not a unit selection voice!"));
  EXPECT_EQ(synthesizer.SampleRate(), -1);
  EXPECT_FALSE(synthesizer.GenerateWaveform(&request));
  EXPECT_EQ(synthesizer.NewSynthesisState(&request), nullptr);
  fenra::UnitSelectionSynthesisState state;
  int16_t samples[10];
  EXPECT_EQ(synthesizer.SynthesizeBuffered(&request, samples, 10, &state), 0);
  EXPECT_EQ(state.status, fenra::UnitSelectionSynthesisState::kFailed);
  EXPECT_THAT(log.Take(), HasSubstr("Invalid composite audio!"));
}

TEST(HybridUnitSelectionTest, WhatItIsLentBackItDoesNotDelete) {
  const auto audio_file = test_support::OpenBytes(test_support::CompositeAudioBytes(Recordings()));
  auto composite = std::make_unique<fenra::CompositeAudio>();
  ASSERT_TRUE(composite->Load(audio_file.get()));
  const auto hmm_file = test_support::OpenBytes(samples::HmmVoiceFile());
  std::unique_ptr<fenra::hmm::HmmVoice> hmm = fenra::hmm::HmmVoice::Read(*hmm_file);
  ASSERT_NE(hmm, nullptr);
  {
    fenra::HybridSynthesizer synthesizer;
    synthesizer.SetCompositeAudio(composite.get(), /*owned=*/true);
    synthesizer.SetHmmVoice(hmm.get(), /*owned=*/true);
    // The same objects again, now only lent: the caller owns them from here on.
    synthesizer.SetCompositeAudio(composite.get(), /*owned=*/false);
    synthesizer.SetHmmVoice(hmm.get(), /*owned=*/false);
    EXPECT_NE(synthesizer.audio_collection(), nullptr);
  }
  // Both are still alive, and deleted once, here.
  EXPECT_EQ(composite->SampleRate(), 16000);
  EXPECT_GT(hmm->signal().sample_rate, 0);
  {
    // The resource's way: first say that what follows is lent, then set it.
    fenra::HybridSynthesizer synthesizer;
    synthesizer.SetOwnsCompositeAudio(false);
    synthesizer.SetOwnsHmmVoice(false);
    synthesizer.SetCompositeAudio(composite.get());
    synthesizer.SetHmmVoice(hmm.get());
    EXPECT_EQ(synthesizer.hmm_voice(), hmm.get());
    EXPECT_NE(synthesizer.audio_collection(), nullptr);
  }
  EXPECT_EQ(composite->SampleRate(), 16000);
  // Given to it, and then owned after all: the synthesizer deletes the voice.
  {
    fenra::HybridSynthesizer synthesizer;
    synthesizer.SetHmmVoice(hmm.get(), /*owned=*/false);
    synthesizer.SetOwnsHmmVoice(true);
    static_cast<void>(hmm.release());
  }
}

TEST(HybridUnitSelectionTest, LoadsEveryVoiceOfAFile) {
  const fenra::TreeMap params = test_support::ParseParams(ConfigText("D"));
  const std::string hmm = samples::HmmVoiceFile();
  const std::string units = VoiceBytes<DUnitSelectionVoice>("D");
  {
    fenra::HybridSynthesizer synthesizer;
    synthesizer.set_params(&params);
    const auto file = test_support::OpenBytes(hmm + units);
    ASSERT_TRUE(synthesizer.LoadVoice(*file));
    EXPECT_NE(synthesizer.hmm_voice(), nullptr);
    ASSERT_NE(synthesizer.unit_selection_voice(), nullptr);
    EXPECT_EQ(synthesizer.unit_selection_voice()->NumBasetypes(), 6);
  }
  EngineLogCapture log;
  fenra::HybridSynthesizer synthesizer;
  synthesizer.set_params(&params);
  const auto file = test_support::OpenBytes(hmm + "QUINTELO-VESK7\r\n" + units);
  EXPECT_FALSE(synthesizer.LoadVoice(*file));
  EXPECT_THAT(log.Take(), HasSubstr("Unsupported voice type"));
  // An HMM voice that cannot be read leaves the synthesizer without one, also where an earlier
  // voice of the file had loaded.
  const auto cut = test_support::OpenBytes(hmm + "QUINTELO-VESK2\r\n" + "garbage");
  EXPECT_FALSE(synthesizer.LoadVoice(*cut));
  EXPECT_THAT(log.Take(), HasSubstr("Failed to load HMM voice!"));
  EXPECT_EQ(synthesizer.hmm_voice(), nullptr);
}

TEST(HybridUnitSelectionTest, AnAlternativeFreesItsWordsAndFixesTheRest) {
  EngineLogCapture log;
  DirectSynthesizer direct;
  auto request = direct.Request();
  // "cat" and the silence after it: a span of 3 on the second-to-last word covers only those two.
  fenra::LinguisticItem* cat = request->utterance->words().ItemAt(2);
  fenra::TreeMap* alternative = cat->features().GetOrCreateSubMap("alternative");
  alternative->SetInt("key", 2);
  alternative->SetInt("span", 3);
  ASSERT_TRUE(direct.synthesizer().RunSynthesis(request.get(), 1)) << log.Take();
  EXPECT_EQ(request->path_id, 1);
  int i = 0;
  for (const fenra::LinguisticItem* item = request->utterance->specifications().head();
       item != nullptr; item = item->next(), ++i) {
    SCOPED_TRACE(item->name());
    const fenra::TreeMap& features = item->features();
    // The first two units, "sil-dh" and "dh-@", lie under "sil" and "the".
    const bool free = i >= 2;
    EXPECT_EQ(features.Contains("unit_free"), free);
    EXPECT_EQ(features.Contains("nbest_use_path"), free);
    if (free) {
      EXPECT_EQ(features.Get("nbest_use_path").AsInt(), 2);
    }
    EXPECT_EQ(features.Contains("unit_fix"), !free);
    // The second search kept three paths; a fixed unit is on every one of them.
    for (const char* path : {"path_0", "path_1", "path_2"}) {
      ASSERT_TRUE(features.ContainsPath(std::string(path) + ".unit_id")) << path;
      if (!free) {
        EXPECT_EQ(features.GetAtPath(std::string(path) + ".unit_id")->AsInt(),
                  features.Get("unit_fix").AsInt());
      }
    }
  }
  EXPECT_EQ(i, 6);
  EXPECT_TRUE(direct.synthesizer().GenerateWaveform(request.get())) << log.Take();

  // An alternative of key 0 frees its items but asks for no second search.
  auto plain = direct.Request();
  plain->utterance->words()
      .ItemAt(1)
      ->features()
      .GetOrCreateSubMap("alternative")
      ->SetInt("key", 0);
  ASSERT_TRUE(direct.synthesizer().RunSynthesis(plain.get(), 1));
  const fenra::LinguisticItem* first = plain->utterance->specifications().head();
  EXPECT_FALSE(first->Has("unit_fix"));
  EXPECT_FALSE(first->features().Contains("path_1"));
  EXPECT_TRUE(plain->utterance->specifications().ItemAt(1)->Has("unit_free"));
}

TEST(HybridUnitSelectionTest, TheConfigurationChoosesTheSearch) {
  const struct {
    int n_best;
    const char* extra;
    const char* written;  // A path feature only that search writes on the first target.
    const char* absent;
  } kCases[] = {
      {1, "", "path_0.unit_id", "path_1"},
      {3, "", "path_2.unit_id", "path_3"},
      {3, "nbest_algorithm \"distinct\" ;", "path_2.unit_id", "path_3"},
      {1, "unit_pruning true ;", "path_0.deltas", "path_1"},
      // "file_pruning" decides over "unit_pruning".
      {1, "unit_pruning true ; file_pruning false ;", "path_0.unit_id", "path_0.deltas"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.extra);
    EngineLogCapture log;
    DirectSynthesizer direct("D", c.extra);
    auto request = direct.Request();
    ASSERT_TRUE(direct.synthesizer().RunSynthesis(request.get(), c.n_best)) << log.Take();
    const fenra::TreeMap& features = request->utterance->specifications().head()->features();
    EXPECT_TRUE(features.ContainsPath(c.written));
    EXPECT_FALSE(features.ContainsPath(c.absent));
  }
}

TEST(HybridUnitSelectionTest, AProjectNamesTheAudioAndAnHmmVoice) {
  test_support::TempFolder folder;
  folder.Write("voice.caf", test_support::CompositeAudioBytes(Recordings()));
  folder.Write("voice.hmm", samples::HmmVoiceFile());
  const fenra::FileResourceFactory factory = [] { return std::make_unique<SimpleFileResource>(); };
  const struct {
    const char* definitions;
    bool loads;
    const char* logged;
  } kCases[] = {
      {"CompositeAudioFile \"voice.caf\" ; SecondaryVoiceFile \"voice.hmm\" ;", true, ""},
      {"SecondaryVoiceFile \"voice.hmm\" ;", false, "'CompositeAudioFile' is not defined"},
      {"CompositeAudioFile \"absent.caf\" ;", false,
       "Failed to load \"CompositeAudioFile\" \"absent.caf\" from project file"},
      {"CompositeAudioFile \"voice.hmm\" ;", false, "Failed to load composite audio"},
      {"CompositeAudioFile \"voice.caf\" ; SecondaryVoiceFile \"voice.caf\" ;", false,
       "Failed to load HMM voice"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.definitions);
    EngineLogCapture log;
    const fenra::ProjectFile project(test_support::ParseParams(c.definitions), folder.path() + "/");
    fenra::HybridSynthesizer synthesizer;
    std::vector<std::unique_ptr<FileResource>> opened;
    EXPECT_EQ(synthesizer.LoadFromProject(project, factory, factory, true, &opened), c.loads);
    EXPECT_THAT(log.Take(), HasSubstr(c.logged));
    if (!c.loads) continue;
    EXPECT_EQ(opened.size(), 2u);
    ASSERT_NE(synthesizer.audio_collection(), nullptr);
    EXPECT_EQ(synthesizer.audio_collection()->resource().NumFiles(), 4);
    EXPECT_NE(synthesizer.hmm_voice(), nullptr);
  }
}

TEST(WaveGenStreamTest, OnlyAnIntegerNamesARecording) {
  const auto file = test_support::OpenBytes(test_support::CompositeAudioBytes(Recordings()));
  fenra::CompositeAudio composite;
  ASSERT_TRUE(composite.Load(file.get()));
  const auto audio = fenra::AudioCollection::OverComposite(&composite);
  fenra::UtteranceP utterance;
  utterance.add_specifications()->set_fenra1_diagnostics("path_0.filename_id 2 ;");
  utterance.add_specifications()->set_fenra1_diagnostics("path_0.filename_id 2.5 ;");
  utterance.add_specifications()->set_fenra1_diagnostics("name \"k-a\" ;");
  utterance.add_specifications();
  utterance.add_specifications()->set_fenra1_diagnostics("path_0.filename_id 65538 ;");
  EngineLogCapture log;
  FillRecordingNames(audio->resource(), &utterance);
  EXPECT_EQ(utterance.specifications(0).filename(), "r2");
  EXPECT_FALSE(utterance.specifications(1).has_filename());
  EXPECT_FALSE(utterance.specifications(2).has_filename());
  EXPECT_FALSE(utterance.specifications(3).has_filename());
  // The whole id is looked up: 65538 is no recording, not recording 2.
  EXPECT_EQ(utterance.specifications(4).filename(), "");
  EXPECT_THAT(log.Take(), HasSubstr("Expected Val \"path_0.filename_id\" to be of type TYPE_INT"));
}

}  // namespace
}  // namespace speech::tts
