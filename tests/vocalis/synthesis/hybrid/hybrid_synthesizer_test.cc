#include "vocalis/synthesis/hybrid/hybrid_synthesizer.h"

#include <gmock/gmock.h>
#include <google/protobuf/text_format.h>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/hmm_voice/tiny_hmm_voice.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/linguistic/test_voice.h"
#include "tests/support/stages/feeding.h"
#include "tests/support/voice_folder/voice_folder.h"
#include "tests/vocalis/synthesis/hybrid/the_cat_event.h"
#include "vocalis/schemas/controller/session_params.pb.h"
#include "vocalis/schemas/params/resource_reference_params.pb.h"
#include "vocalis/schemas/pipeline/params.pb.h"
#include "vocalis/synthesis/hmm/state/common_hmm_synthesis_state.h"
#include "vocalis/synthesis/hybrid/hybrid_resources.h"
#include "vocalis/synthesis/hybrid/hybrid_synthesizer_stream.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"
#include "vocalis/synthesis/linguistic/track/prosody_transplanter.h"

namespace speech::fenra {
namespace {

using test_support::OpenBytes;
using test_support::PhoneUtterance;
using ::testing::HasSubstr;

// The voice's configuration over the test voice's phones; "k", "t" and "l" are the sample
// voice's too.
std::string Configuration(const std::string& method) {
  return std::string(test_support::kTestVoicePhoneDefs) +
         "specification.syllable.this { \"stress\" } ;\n"
         "label_features.stress \"S\" ;\n"
         "unit_type \"phone\" ;\n"
         "synthesis_method \"" +
         method + "\" ;\n";
}

struct Fixture {
  explicit Fixture(const std::string& method)
      : params(test_support::ParseParams(Configuration(method))) {
    synthesizer.set_params(&params);
    EXPECT_TRUE(synthesizer.LoadVoice(*OpenBytes(samples::HmmVoiceFile())));
  }
  TreeMap params;
  HybridSynthesizer synthesizer;
  EngineLogCapture log;
};

std::vector<int16_t> DrawAll(HybridSynthesizer& synthesizer, SynthesisRequest* request) {
  std::unique_ptr<SynthesisState> state = synthesizer.NewSynthesisState(request);
  EXPECT_NE(state, nullptr);
  std::vector<int16_t> samples;
  if (state == nullptr) return samples;
  auto& status = static_cast<hmm::CommonHmmSynthesisState&>(*state).status;
  std::vector<int16_t> block(500);
  while (status != hmm::kStatusFinished && status != hmm::kStatusFailed) {
    const int count = synthesizer.SynthesizeBuffered(request, block.data(), 500, state.get());
    samples.insert(samples.end(), block.begin(), block.begin() + count);
  }
  EXPECT_EQ(status, hmm::kStatusFinished);
  return samples;
}

TEST(HybridSynthesizerTest, SpeaksWithTheFullHmmVoiceWholeOrInBlocks) {
  Fixture fixture("hmm");
  EXPECT_EQ(fixture.synthesizer.SampleRate(), 16000);
  SynthesisRequest whole;
  whole.utterance = PhoneUtterance({"sil", "l", "aa", "k", "sil"});
  ASSERT_TRUE(fixture.synthesizer.RunSynthesis(&whole, 1)) << fixture.log.Take();
  ASSERT_TRUE(fixture.synthesizer.GenerateWaveform(&whole));
  const std::vector<int16_t>& samples = whole.waveform->get()->samples;

  SynthesisRequest buffered;
  buffered.utterance = PhoneUtterance({"sil", "l", "aa", "k", "sil"});
  const std::vector<int16_t> blocks = DrawAll(fixture.synthesizer, &buffered);
  // The whole waveform ends with two frames of silence more.
  ASSERT_EQ(samples.size(), blocks.size() + 160);
  EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), samples.begin()));
  EXPECT_TRUE(std::all_of(samples.end() - 160, samples.end(), [](int16_t x) { return x == 0; }));
  // The waveform alone, without the method's synthesis first, is the same.
  SynthesisRequest waveform_only;
  waveform_only.utterance = PhoneUtterance({"sil", "l", "aa", "k", "sil"});
  ASSERT_TRUE(fixture.synthesizer.GenerateWaveform(&waveform_only));
  EXPECT_EQ(waveform_only.waveform->get()->samples, samples);
}

// A recording of the same phones, each 0.25 s long, with a flat f0 track.
struct CopycatSource {
  explicit CopycatSource(const std::vector<std::string>& phones)
      : utterance(PhoneUtterance(phones)) {
    float end = 0;
    for (LinguisticItem* phoneme = utterance->phonemes().head(); phoneme != nullptr;
         phoneme = phoneme->next()) {
      phoneme->features().SetFloat("start", end);
      end += 0.25f;
      phoneme->features().SetFloat("end", end);
    }
    f0.Resize(static_cast<int>(end * 100) + 1, 1);
    for (int frame = 0; frame < f0.num_frames(); ++frame) {
      f0.Time(frame) = frame * 0.01f;
      f0.Value(frame, 0) = 180;
    }
  }
  std::unique_ptr<LinguisticUtterance> utterance;
  Track f0;
};

// A copycat source gives HMM synthesis its timing whatever the configured prosody; a source of
// other units is refused before anything is synthesised.
TEST(HybridSynthesizerTest, TakesTheProsodyOfACopycatSource) {
  Fixture fixture("hmm");
  const std::vector<std::string> phones = {"sil", "l", "aa", "k", "sil"};
  const CopycatSource source(phones);
  SynthesisRequest copied;
  copied.utterance = PhoneUtterance(phones);
  // The caller names what HMM synthesis takes from the copied targets.
  ProsodyTransplanter::SetMorphFlags(copied.utterance.get(), "all");
  ASSERT_TRUE(fixture.synthesizer.RunSynthesis(&copied, 1, source.utterance.get(), &source.f0))
      << fixture.log.Take();
  EXPECT_TRUE(copied.copycat);
  const TreeMap& aa = copied.utterance->specifications().ItemAt(2)->features();
  ASSERT_TRUE(aa.ContainsPath("uf.val_duration"));
  EXPECT_FLOAT_EQ(aa.FindAtPath("uf.val_duration")->AsFloat(), 0.25f);
  EXPECT_FLOAT_EQ(aa.FindAtPath("uf.val_f0_mid")->AsFloat(), 180);
  // Three phones of 0.25 s and the two edge silences of `sils_duration`, 0.2 s each, whatever
  // the source gave them; each state rounded to 5 ms frames. The voice's own durations give
  // 0.625 s.
  EXPECT_NEAR(static_cast<double>(copied.waveform->get()->samples.size()), 1.15 * 16000, 400);
  SynthesisRequest plain;
  plain.utterance = PhoneUtterance(phones);
  ProsodyTransplanter::SetMorphFlags(plain.utterance.get(), "all");
  ASSERT_TRUE(fixture.synthesizer.RunSynthesis(&plain, 1));
  EXPECT_FALSE(plain.copycat);
  EXPECT_EQ(plain.waveform->get()->samples.size(), 10000u);

  SynthesisRequest other;
  other.utterance = PhoneUtterance({"sil", "aa", "sil"});
  EXPECT_FALSE(fixture.synthesizer.RunSynthesis(&other, 1, source.utterance.get(), &source.f0));
  EXPECT_THAT(fixture.log.Take(), HasSubstr("target length = 3 original length = 5"));
  EXPECT_EQ(other.waveform, nullptr);
}

TEST(HybridSynthesizerTest, SpeaksEmbeddedVoicesInBlocksOnly) {
  Fixture fixture("embedded_hmm");
  SynthesisRequest request;
  request.utterance = PhoneUtterance({"sil", "aa", "sil"});
  EXPECT_FALSE(fixture.synthesizer.RunSynthesis(&request, 1));
  EXPECT_THAT(fixture.log.Take(), HasSubstr("Unknown synthesis method 'embedded_hmm'"));
  EXPECT_EQ(DrawAll(fixture.synthesizer, &request).size(), (100u - 2) * 80);
}

TEST(HybridSynthesizerTest, HasNoUnitSelectionVoice) {
  Fixture fixture("unit_selection");
  SynthesisRequest request;
  request.utterance = PhoneUtterance({"sil", "aa", "sil"});
  EXPECT_FALSE(fixture.synthesizer.RunSynthesis(&request, 1));
  EXPECT_THAT(fixture.log.Take(), HasSubstr("Not a unit selection voice!"));
  EXPECT_NE(dynamic_cast<HybridSynthesizer*>(SynthesizerRegistry::Create("unit_selection").get()),
            nullptr);
}

TEST(HybridSynthesizerTest, HasNoSampleRateWithoutAVoiceForItsMethod) {
  const struct {
    const char* method;
    const char* logged;  // Empty: nothing.
  } kCases[] = {
      {"unit_selection", "Invalid composite audio!"},
      {"hmm", ""},
      {"tamsel", "Unknown synthesis method"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.method);
    const TreeMap params = test_support::ParseParams(Configuration(c.method));
    HybridSynthesizer empty;
    empty.set_params(&params);
    EngineLogCapture log;
    EXPECT_EQ(empty.SampleRate(), -1);
    const std::string logged = log.Take();
    if (*c.logged == 0) {
      EXPECT_EQ(logged, "");
    } else {
      EXPECT_THAT(logged, HasSubstr(c.logged));
    }
  }
}

// A voice folder with the configuration, the sample voice and the synthesizer's resources.
class VoiceWithStream {
 public:
  explicit VoiceWithStream(const std::string& method) {
    voice_.Write("voice.params", Configuration(method));
    voice_.Write("voice.hmm", samples::HmmVoiceFile());
    Build("TreeMapConfigResource", "config",
          "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'voice.params' } }");
    Build("HmmVoiceResource", "hmm_voice",
          "[speech.tts.HmmVoiceResourceParams.id] { data_source { path: 'voice.hmm' } "
          "treemap_config_ref: 'config' }");
    Build("Fenra1HybridSynthesizerResource", "synthesizer",
          "[speech.tts.Fenra1HybridSynthesizerResourceParams.id] { treemap_config_ref: 'config' "
          "hmm_voice_ref: 'hmm_voice' }");
    const sarno::Res phonology = test_support::BuildPhonology(&voice_);
    EXPECT_TRUE(phonology.ok()) << phonology.message();
  }

  void Build(const char* classname, const char* name, const char* params) {
    const sarno::Res result = voice_.Build(classname, params, name);
    EXPECT_TRUE(result.ok()) << name << ": " << result.message();
  }

  // A stream of the session's settings, not yet initialised.
  std::unique_ptr<tts::Fenra1HybridSynthesizerStream> NewStream() const {
    auto stream = std::make_unique<tts::Fenra1HybridSynthesizerStream>();
    stream->set_name("synthesis");
    stream->set_resource_manager(const_cast<sarno::ResourceManager*>(&voice_.manager()));
    return stream;
  }

  static sarno::Params StreamParams(bool buffered, int buffer_size, bool diagnostics = false) {
    sarno::Params params;
    tts::ResourceReferenceParams* references =
        params.MutableExtension(tts::ResourceReferenceParams::id);
    references->set_treemap_config_ref("config");
    references->set_fenra1_hybrid_synth_ref("synthesizer");
    references->set_phonology_ref("phonology");
    tts::SessionParams* session = params.MutableExtension(tts::SessionParams::id);
    session->set_buffered_mode(buffered);
    session->set_audio_buffer_size(buffer_size);
    session->set_time_pointing(true);
    session->set_generate_diagnostics(diagnostics);
    return params;
  }

  // A ready stream, fed the events (by default the one utterance below).
  std::unique_ptr<tts::Fenra1HybridSynthesizerStream> Stream(
      bool buffered, int buffer_size, bool diagnostics = false,
      const std::vector<std::string>& events = {kEvent}) const {
    auto stream = NewStream();
    EXPECT_TRUE(stream->Init(StreamParams(buffered, buffer_size, diagnostics)).ok());
    test_support::Feed<tts::TtsControllerEvent>(stream.get(), events);
    return stream;
  }

  const TreeMap& config() const {
    const tts::TreeMapConfigResource* config = nullptr;
    EXPECT_TRUE(voice_.manager().GetResource("config", &config).ok());
    return config->config;
  }

  static constexpr const char* kEvent = tts::kTheCatEvent;

  test_support::VoiceFolder voice_;
};

TEST(HmmVoiceResourceTest, AVoiceWithoutItsTagIsNotMadeAndABrokenOneDoesNotLoad) {
  const struct {
    const char* file;
    const char* message;
  } kCases[] = {
      {"\r\nno tag", "Failed to manufacture HMM voice"},
      {"\r\n<QUARN-HMM-VOICE>\r\nbroken", "Failed to load HMM voice"},
  };
  for (const char* method : {"hmm", "embedded_hmm"}) {
    test_support::VoiceFolder voice;
    voice.Write("voice.params", Configuration(method));
    ASSERT_TRUE(voice
                    .Build("TreeMapConfigResource",
                           "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: "
                           "'voice.params' } }",
                           "config")
                    .ok());
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(method) + ": " + c.message);
      voice.Write("voice.hmm", std::string(kVoiceHeaderWord) + "2" + c.file);
      EngineLogCapture log;
      const sarno::Res result =
          voice.Build("HmmVoiceResource",
                      "[speech.tts.HmmVoiceResourceParams.id] { data_source { path: 'voice.hmm' } "
                      "treemap_config_ref: 'config' }");
      EXPECT_EQ(result.code(), sarno::kStatusInvalidParams);
      EXPECT_EQ(result.message(), c.message);
    }
  }
}

// The HMM voice is taken whenever its reference is set, even to the empty name; only without it
// are the unit audio and the unit-selection voice looked up.
TEST(HybridSynthesizerResourceTest, TakesTheHmmVoiceWheneverItsReferenceIsSet) {
  test_support::VoiceFolder voice;
  voice.Write("voice.params", Configuration("hmm"));
  voice.Write("voice.hmm", samples::HmmVoiceFile());
  ASSERT_TRUE(voice
                  .Build("TreeMapConfigResource",
                         "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: "
                         "'voice.params' } }",
                         "config")
                  .ok());
  ASSERT_TRUE(voice
                  .Build("HmmVoiceResource",
                         "[speech.tts.HmmVoiceResourceParams.id] { data_source { path: "
                         "'voice.hmm' } treemap_config_ref: 'config' }",
                         "hmm_voice")
                  .ok());
  const struct {
    const char* references;
    const char* message;
  } kCases[] = {
      {"hmm_voice_ref: 'hmm_voice'", ""},
      {"hmm_voice_ref: '' composite_audio_ref: 'config'", "Resource '' not defined"},
      {"usel_voice_ref: 'hmm_voice'", "Resource '' not defined"},
      {"composite_audio_ref: 'config' usel_voice_ref: 'hmm_voice'",
       "Error retrieving resource config: Type speech::tts::CompositeAudioResource const* "
       "requested, but stored resource is of type speech::tts::TreeMapConfigResource const*."},
  };
  int n = 0;
  for (const auto& c : kCases) {
    const sarno::Res result =
        voice.Build("Fenra1HybridSynthesizerResource",
                    std::string("[speech.tts.Fenra1HybridSynthesizerResourceParams.id] { "
                                "treemap_config_ref: 'config' ") +
                        c.references + " }",
                    "synthesizer" + std::to_string(n++));
    EXPECT_EQ(result.message(), c.message) << c.references;
  }
}

TEST(HybridStreamTest, WholeModeGivesOneEventWithAllTheAudio) {
  EngineLogCapture log_;
  VoiceWithStream voice("hmm");
  auto stream = voice.Stream(false, 1024);
  const tts::TtsControllerEvent event = test_support::Next<tts::TtsControllerEvent>(stream.get());
  EXPECT_EQ(event.event_type(), tts::TTS_EVENT_AUDIO_FINISHED) << log_.Take();
  EXPECT_EQ(event.utterance().id(), 42);
  EXPECT_GT(event.audio().samples().size(), 8000u);
  EXPECT_EQ(event.audio().sample_rate(), 16000);
  EXPECT_GT(event.timestamp(), 0);
  // Timing is always on in whole mode: every specification is linked to its phoneme.
  ASSERT_EQ(event.utterance().specifications_size(), 7);
  EXPECT_EQ(event.utterance().specifications(6).parent(), 6u);
}

TEST(HybridStreamTest, BufferedModeGivesChunksAfterThePronunciations) {
  EngineLogCapture log_;
  for (const char* method : {"hmm", "embedded_hmm"}) {
    SCOPED_TRACE(method);
    VoiceWithStream voice(method);
    auto stream = voice.Stream(true, 1000);
    const tts::TtsControllerEvent first = test_support::Next<tts::TtsControllerEvent>(stream.get());
    EXPECT_EQ(first.event_type(), tts::TTS_EVENT_PRONUNCIATIONS_READY) << log_.Take();
    EXPECT_FALSE(first.has_audio());
    // The buffered synthesis has timed the segments before the first chunk.
    ASSERT_EQ(first.utterance().specifications_size(), 7);
    EXPECT_GT(first.utterance().specifications(6).end(), first.utterance().specifications(5).end());
    size_t bytes = 0;
    int chunks = 0;
    for (tts::TtsControllerEvent chunk;; ++chunks) {
      chunk = test_support::Next<tts::TtsControllerEvent>(stream.get());
      EXPECT_EQ(chunk.utterance().id(), 42);
      EXPECT_LE(chunk.audio().samples().size(), 2000u);
      bytes += chunk.audio().samples().size();
      if (chunk.event_type() == tts::TTS_EVENT_AUDIO_FINISHED || chunks > 1000) break;
      EXPECT_EQ(chunk.event_type(), tts::TTS_EVENT_AUDIO_BUFFER_READY);
      EXPECT_EQ(chunk.audio().samples().size(), 2000u);
    }
    EXPECT_GT(chunks, 3);
    EXPECT_EQ(bytes % 160, 0u);  // Whole frames of 80 samples.
    EXPECT_EQ(test_support::NextStatus(stream.get()).code(), sarno::kStatusEndOfStream);
  }
}

// The stage asks for the voice's phonology whichever conversion the voice uses, after the
// configuration and the synthesizer.
TEST(HybridStreamTest, NeedsThePhonologyOfTheVoice) {
  VoiceWithStream voice("hmm");
  sarno::Params params = VoiceWithStream::StreamParams(false, 1024);
  params.MutableExtension(tts::ResourceReferenceParams::id)->set_phonology_ref("no_phonology");
  const sarno::Res result = voice.NewStream()->Init(params);
  EXPECT_FALSE(result.ok());
  EXPECT_THAT(result.message(), HasSubstr("no_phonology"));
}

TEST(HybridStreamTest, RefusesBuffersThatCannotHoldAChunk) {
  VoiceWithStream voice("embedded_hmm");
  for (int size : {0, -1, (1 << 20) + 1}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(voice.NewStream()->Init(VoiceWithStream::StreamParams(true, size)).code(),
              sarno::kStatusInvalidParams);
  }
  EXPECT_TRUE(voice.NewStream()->Init(VoiceWithStream::StreamParams(true, 1 << 20)).ok());
  // Whole mode has no chunks to hold.
  EXPECT_TRUE(voice.NewStream()->Init(VoiceWithStream::StreamParams(false, 0)).ok());
}

TEST(HybridStreamTest, KeepsDiagnosticsToItselfAndPassesOtherEventsOn) {
  EngineLogCapture log;
  VoiceWithStream voice("hmm");
  auto stream =
      voice.Stream(false, 1024, /*diagnostics=*/true,
                   {"event_type: TTS_EVENT_SIGNAL utterance { id: 7 }", VoiceWithStream::kEvent});
  const auto passed = test_support::Next<tts::TtsControllerEvent>(stream.get());
  EXPECT_EQ(passed.event_type(), tts::TTS_EVENT_SIGNAL);
  EXPECT_EQ(passed.utterance().id(), 7);
  EXPECT_FALSE(passed.has_audio());
  const auto spoken = test_support::Next<tts::TtsControllerEvent>(stream.get());
  ASSERT_EQ(spoken.event_type(), tts::TTS_EVENT_AUDIO_FINISHED) << log.Take();
  ASSERT_EQ(spoken.utterance().specifications_size(), 7);
  EXPECT_THAT(spoken.utterance().specifications(3).fenra1_diagnostics(), HasSubstr("hmm_label"));
  // The voice's configuration, which every stream of the voice shares, is left as it was.
  EXPECT_FALSE(voice.config().Contains("diag"));
}

TEST(CopyDiagnosticsTest, GivesEachSpecificationItsPhonemeAndEnd) {
  LinguisticUtterance linguistic;
  for (float end : {0.1f, 0.25f}) {
    linguistic.specifications().AppendNew()->features().SetFloat("end", end);
  }
  UtteranceP utterance;
  utterance.add_phonemes();
  utterance.add_phonemes();
  ASSERT_TRUE(tts::CopyDiagnostics(linguistic, true, true, &utterance));
  ASSERT_EQ(utterance.specifications_size(), 2);
  EXPECT_EQ(utterance.specifications(1).parent(), 1u);
  EXPECT_EQ(utterance.phonemes(1).first_daughter(), 1u);
  EXPECT_FLOAT_EQ(utterance.specifications(1).end(), 0.25f);
  EXPECT_THAT(utterance.specifications(0).fenra1_diagnostics(), HasSubstr("end"));

  EngineLogCapture log;
  UtteranceP short_of_phonemes;
  short_of_phonemes.add_phonemes();
  EXPECT_FALSE(tts::CopyDiagnostics(linguistic, false, true, &short_of_phonemes));
}

}  // namespace
}  // namespace speech::fenra
