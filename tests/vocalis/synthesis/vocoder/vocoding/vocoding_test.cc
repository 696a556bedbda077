// The vocoding stage and its core on small synthetic utterances.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/support/engine_log/native_log_capture.h"
#include "tests/support/messages/messages.h"
#include "tests/support/stages/feeding.h"
#include "vocalis/framework/resources/resource_builder.h"
#include "vocalis/schemas/config/engine_config.pb.h"
#include "vocalis/schemas/pipeline/resource.pb.h"
#include "vocalis/synthesis/vocoder/vocoding/vocoding_stream.h"

namespace speech::tts {
namespace {

using namespace test_support;
using fenra::NativeLogCapture;
using testing::HasSubstr;

constexpr char kFrames[] = R"(
  frame_shift: 0.005 sample_rate: 16000 dsp_type: PROC_TYPE_SWOP_APR_MGC_LF0_D_A
  amplitude_spec { dimensionality: 18 windows {} windows {} windows {} }
  aperiodicity_spec { dimensionality: 15 windows {} windows {} windows {} })";
constexpr char kEngine[] = R"(
  vocoder { lumeth_params { dynamic_range_compression: NO_COMPRESSION
                            apply_low_shelf_equalizer: false } })";

// A speaker whose F0 is e^0.3 times the voice's, with an unwarped spectrum.
std::string Speaker(const std::string& id) {
  return "speaker { speaker_id: '" + id +
         "' frequency_warp_weight { prosody { target_f0_mean: 5.3 target_f0_std: 0.2 "
         "source_f0_mean: 5.0 source_f0_std: 0.2 } global { linear_factor: 1 "
         "source_frequency: 1.0 target_frequency: 1.0 "
         "frequency_weighting: [0, 0, 0, 0, 0, 0] } } }";
}

// `frames` voiced frames of a rising F0 and a gently tilted spectrum, all in one word.
Utterance MakeUtterance(int frames) {
  Utterance utt = FromText<Utterance>(R"(
    parametric_synthesis_data { input { target_spec { links { parent: 0 } } } output {} }
    linguistic { words { voice_mod {} } syllables { links { parent: 0 } }
                 phonemes { links { parent: 0 } } })");
  ParametricSynthesisOutput* output = utt.mutable_parametric_synthesis_data()->mutable_output(0);
  for (int i = 0; i < frames; ++i) {
    auto* frame = output->add_frame();
    frame->mutable_links()->set_parent(0);
    VocoderParam* param = frame->mutable_vocoder_param();
    param->set_voiced(i >= 3);
    param->set_log_f0(std::log(110.0f + i));
    for (const float a : {6.5f, 0.8f, -0.2f, 0.1f, -0.05f, 0.02f}) param->add_amplitude(a);
    for (int b = 0; b < 5; ++b) param->add_aperiodicity(-30 + 5 * b);
  }
  return utt;
}

class Vocoding : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        data_.Init(FromText<AcousticFrameConfig>(kFrames),
                   FromText<EngineConfig>(kEngine).vocoder().lumeth_params(),
                   FromText<fenra::SpeechMorphingTransformPalette>(Speaker("A") + Speaker("B"))));
  }

  // A stream over `data_`, not yet initialised.
  std::unique_ptr<VocodingStream> NewStream() {
    manager_ = std::make_unique<sarno::ResourceManager>();
    manager_->AddResource("vocoding", std::make_unique<VocodingData>(data_));
    auto stream = std::make_unique<VocodingStream>();
    stream->set_resource_manager(manager_.get());
    return stream;
  }

  static sarno::Params Params(const std::string& session) {
    return FromText<sarno::Params>(
        "[speech.tts.SessionParams.id] {" + session +
        "} [speech.tts.ResourceReferenceParams.id] { vocoding_ref: 'vocoding' }");
  }

  // A stream over `data_` for a session.
  std::unique_ptr<VocodingStream> Stream(const std::string& session,
                                         const std::vector<Utterance>& inputs) {
    auto stream = NewStream();
    EXPECT_THAT(stream->Init(Params(session)), IsOk());
    std::vector<std::string> texts;
    for (const Utterance& utt : inputs) texts.push_back(utt.ShortDebugString());
    Feed<Utterance>(stream.get(), texts);
    return stream;
  }

  VocodingData data_;
  std::unique_ptr<sarno::ResourceManager> manager_;
};

TEST_F(Vocoding, SynthesizesAWholeUtteranceWithItsPitchMarks) {
  const auto stream = Stream("", {MakeUtterance(100)});
  const Utterance out = Next<Utterance>(stream.get());
  EXPECT_EQ(out.streaming_info().state(), StreamingInfo::STATE_COMPLETED);
  EXPECT_EQ(out.audio().sample_rate(), 16000);
  const size_t samples = out.audio().samples().size() / 2;
  EXPECT_NEAR(samples, 100 * 80, 3 * 80);
  const auto& pitchmarks = out.parametric_synthesis_data().output(0).pitchmark();
  ASSERT_GT(pitchmarks.size(), 50);
  EXPECT_EQ(out.parametric_synthesis_data().output(0).voicing_size(), pitchmarks.size());
  EXPECT_LT(pitchmarks[pitchmarks.size() - 1], samples + 200);
}

TEST_F(Vocoding, ChunkedOutputEqualsTheWhole) {
  const Utterance utt = MakeUtterance(230);
  const auto whole_stream = Stream("", {utt});
  const std::string whole = Next<Utterance>(whole_stream.get()).audio().samples();

  const auto stream = Stream("buffered_mode: true audio_buffer_size: 1024", {utt});
  const Utterance first = Next<Utterance>(stream.get());
  EXPECT_EQ(first.streaming_info().state(), StreamingInfo::STATE_INITIAL);
  EXPECT_FALSE(first.has_audio());
  std::string chunked;
  std::vector<size_t> sizes;
  while (true) {
    const Utterance chunk = Next<Utterance>(stream.get());
    chunked += chunk.audio().samples();
    sizes.push_back(chunk.audio().samples().size() / 2);
    if (chunk.streaming_info().state() == StreamingInfo::STATE_COMPLETED) break;
    ASSERT_EQ(chunk.streaming_info().state(), StreamingInfo::STATE_IN_PROGRESS);
    ASSERT_LT(sizes.size(), 100u);
  }
  EXPECT_EQ(chunked, whole);
  for (size_t i = 0; i + 2 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 1024u) << i;
}

TEST_F(Vocoding, RefusesSessionsWhoseBufferOrRateNoStageCanServe) {
  for (const char* session :
       {"buffered_mode: true audio_buffer_size: 0", "buffered_mode: true audio_buffer_size: -1",
        "buffered_mode: true audio_buffer_size: 2000000000", "output_sample_rate: nan",
        "output_sample_rate: -8000"}) {
    EXPECT_FALSE(NewStream()->Init(Params(session)).ok()) << session;
  }
}

TEST_F(Vocoding, BuffersNoFramesIntoOneEmptyLastChunk) {
  const auto stream = Stream("buffered_mode: true", {MakeUtterance(0)});
  EXPECT_EQ(Next<Utterance>(stream.get()).streaming_info().state(), StreamingInfo::STATE_INITIAL);
  const Utterance last = Next<Utterance>(stream.get());
  EXPECT_EQ(last.streaming_info().state(), StreamingInfo::STATE_COMPLETED);
  EXPECT_EQ(last.audio().samples(), "");
}

TEST_F(Vocoding, AFrameAsLongAsAChunkFailsTheChunk) {
  // The last 20 frames belong to a second word that is eight times slower, so each of them yields
  // more than a chunk of 512 samples, after a chunk has begun to fill.
  Utterance utt = MakeUtterance(60);
  ParametricSynthesisData* data = utt.mutable_parametric_synthesis_data();
  data->mutable_input()->add_target_spec()->mutable_links()->set_parent(1);
  LinguisticStructure* linguistic = utt.mutable_linguistic();
  linguistic->add_phonemes()->mutable_links()->set_parent(1);
  linguistic->add_syllables()->mutable_links()->set_parent(1);
  linguistic->add_words()->mutable_voice_mod()->set_dur_scale(8);
  for (int i = 40; i < 60; ++i)
    data->mutable_output(0)->mutable_frame(i)->mutable_links()->set_parent(1);

  NativeLogCapture log;
  const auto stream = Stream("buffered_mode: true audio_buffer_size: 512", {utt});
  EXPECT_EQ(Next<Utterance>(stream.get()).streaming_info().state(), StreamingInfo::STATE_INITIAL);
  bool failed = false;
  for (int chunk = 0; chunk < 100 && !failed; ++chunk) {
    const auto status = NextStatus(stream.get());
    failed = !status.ok();
  }
  EXPECT_TRUE(failed);
  EXPECT_THAT(log.Take(), HasSubstr("samples.size()"));
}

TEST_F(Vocoding, PassesInDomainUtterancesAndAllAfterThem) {
  Utterance in_domain = MakeUtterance(10);
  in_domain.mutable_statistical_concatenative_data()->set_in_domain(true);
  const Utterance plain = MakeUtterance(10);
  const auto stream = Stream("buffered_mode: true", {in_domain, plain});
  EXPECT_THAT(Next<Utterance>(stream.get()), EqualsText(in_domain.ShortDebugString()));
  EXPECT_THAT(Next<Utterance>(stream.get()), EqualsText(plain.ShortDebugString()));
}

TEST_F(Vocoding, RefusesRatesAndLayoutsWithoutAVocoder) {
  NativeLogCapture log;
  const auto high = Stream("output_sample_rate: 22050", {MakeUtterance(10)});
  EXPECT_FALSE(NextStatus(high.get()).ok());
  EXPECT_THAT(log.Take(), HasSubstr("Error occurred during vocoder initialization!"));

  VocodingData other;
  auto frames = FromText<AcousticFrameConfig>(kFrames);
  frames.set_dsp_type(PROC_TYPE_SWOP_APR_MGC_LSP_LF0_D_A);
  ASSERT_TRUE(other.Init(frames, {}, {}));
  speech::tts::Vocoding algo;
  EXPECT_FALSE(algo.Init(&other, 0));
  EXPECT_EQ(algo.output_sample_rate(), -1);

  frames.mutable_amplitude_spec()->clear_windows();
  EXPECT_FALSE(other.Init(frames, {}, {}));
}

TEST_F(Vocoding, ExpandsLogMagnitudesAndLinearAperiodicities) {
  // 129 log magnitudes from 0 to the Nyquist frequency, and 9 linear aperiodicities over it.
  auto frames = FromText<AcousticFrameConfig>(
      "sample_rate: 16000 dsp_type: PROC_TYPE_SWOP_APR_LF0_D_A use_linear_ap: true "
      "amplitude_spec { dimensionality: 129 windows {} } "
      "aperiodicity_spec { dimensionality: 9 windows {} }");
  VocodingData data;
  ASSERT_TRUE(data.Init(frames, FromText<EngineConfig>(kEngine).vocoder().lumeth_params(), {}));
  EXPECT_EQ(data.mcep_converter().cc_ml().rows(), kLargeMcepSize);
  Utterance utt = FromText<Utterance>("parametric_synthesis_data { output {} }");
  for (int i = 0; i < 40; ++i) {
    VocoderParam* param = utt.mutable_parametric_synthesis_data()
                              ->mutable_output(0)
                              ->add_frame()
                              ->mutable_vocoder_param();
    param->set_voiced(true);
    param->set_log_f0(std::log(120.0f));
    for (int f = 0; f < 129; ++f) param->add_amplitude(7 - f * 0.03f);
    for (int b = 0; b < 9; ++b) param->add_aperiodicity(b * 0.1f);  // The first is 0, -180 dB.
  }
  speech::tts::Vocoding algo;
  ASSERT_TRUE(algo.Init(&data, 0));
  ASSERT_TRUE(algo.Init(&data, 0));
  ASSERT_TRUE(algo.Run(&utt));
  const std::string& samples = utt.audio().samples();
  EXPECT_NEAR(samples.size() / 2, 40 * 80, 3 * 80);
  const auto* pcm = reinterpret_cast<const int16_t*>(samples.data());
  int loudest = 0;
  for (size_t i = 0; i < samples.size() / 2; ++i)
    loudest = std::max(loudest, std::abs(int{pcm[i]}));
  EXPECT_GT(loudest, 100);
}

TEST_F(Vocoding, WordScalesOutOfRangeFailTheFrame) {
  Utterance utt = MakeUtterance(10);
  utt.mutable_linguistic()->mutable_words(0)->mutable_voice_mod()->set_f0_scale(5);
  NativeLogCapture log;
  speech::tts::Vocoding algo;
  ASSERT_TRUE(algo.Init(&data_, 0));
  std::vector<float> samples;
  const auto& frame = utt.parametric_synthesis_data().output(0).frame(4).vocoder_param();
  EXPECT_FALSE(algo.RunOneFrame(utt, frame, 4, -1, &samples));
  EXPECT_THAT(log.Take(), HasSubstr(") <= 4.00f ("));
}

TEST_F(Vocoding, WordMorphingLastsForTheWholeWordUnderASentenceTarget) {
  Utterance utt = MakeUtterance(12);
  utt.mutable_sentence()->mutable_morphing()->CopyFrom(
      FromText<SpeechMorphingTargets>("target { type: VOICE_TIMBRE_USING_ODFWW reference: 'A' }"));
  utt.mutable_linguistic()
      ->mutable_words(0)
      ->mutable_voice_mod()
      ->add_advanced()
      ->mutable_morphing()
      ->CopyFrom(FromText<SpeechMorphingTargets>(
          "target { type: VOICE_TIMBRE_USING_ODFWW reference: 'B' }"));
  speech::tts::Vocoding algo;
  ASSERT_TRUE(algo.Init(&data_, 0));
  std::vector<float> samples;
  for (int i = 0; i < 12; ++i) {
    const auto& frame = utt.parametric_synthesis_data().output(0).frame(i).vocoder_param();
    ASSERT_TRUE(algo.RunOneFrame(utt, frame, i, -1, &samples));
    EXPECT_EQ(algo.lumeth()->morphing_target(), "B") << i;
  }

  // Without a word target the sentence's holds; an unknown speaker fails the frame.
  utt.mutable_linguistic()->mutable_words(0)->clear_voice_mod();
  ASSERT_TRUE(algo.Init(&data_, 0));
  const auto& frame = utt.parametric_synthesis_data().output(0).frame(0).vocoder_param();
  ASSERT_TRUE(algo.RunOneFrame(utt, frame, 0, -1, &samples));
  EXPECT_EQ(algo.lumeth()->morphing_target(), "A");
  utt.mutable_sentence()->mutable_morphing()->mutable_target(0)->set_reference("C");
  NativeLogCapture log;
  EXPECT_FALSE(algo.RunOneFrame(utt, frame, 1, -1, &samples));
  const std::string lines = log.Take();
  EXPECT_THAT(lines, HasSubstr("Morphing target `C` not found."));
  EXPECT_THAT(lines, HasSubstr("Error: !(SetMorphing(utt, mcep_bandap_lumeth_.get()))"));
}

// The chunk schedule of the stage: 230 frames of 110 samples in chunks of 1024.
TEST(BufferedSynthesisState, ChunksFramesAsTheStageDoes) {
  constexpr int kFrames = 230;
  std::vector<int16_t> chunk(1024);
  BufferedSynthesisState state;
  ASSERT_TRUE(state.Init(1024, 110, chunk.data()));
  const std::vector<float> frame(110, 1);
  int frame_index = 0;
  std::vector<int> sizes;
  while (true) {
    const bool finished = state.CarryOver(frame_index == kFrames);
    bool full = finished;
    while (!full) {
      full = state.AddSamples(frame, frame_index + 1 == kFrames);
      ++frame_index;
    }
    sizes.push_back(state.filled());
    if (finished) break;
  }
  ASSERT_EQ(sizes.size(), 26u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(sizes[i], 1024) << i;
  EXPECT_EQ(sizes[24], 724);  // The chunk of the last frame, still in progress.
  EXPECT_EQ(sizes[25], 0);    // The completed one.
}

TEST(VocodingResource, BuildsFromTheEngineAndFrameConfigs) {
  sarno::ResourceManager manager;
  manager.AddResource(
      "frames", std::make_unique<AcousticFrameConfig>(FromText<AcousticFrameConfig>(kFrames)));
  manager.AddResource("engine", std::make_unique<EngineConfig>(FromText<EngineConfig>(kEngine)));
  manager.AddResource("bare", std::make_unique<EngineConfig>());
  const auto build = [&](const std::string& name, const std::string& params) {
    auto def = FromText<sarno::ResourceDef>("params {" + params + "}");
    def.set_name(name);
    def.set_classname("Vocoding");
    return sarno::BuildResource(def, {""}, &manager);
  };
  NativeLogCapture log;
  EXPECT_THAT(build("v0", ""), FailsWith(sarno::kStatusInvalidParams, "Invalid resource params!"));
  EXPECT_THAT(build("v1",
                    "[speech.tts.VocodingResourceParams.id] { engine_config_ref: 'bare' "
                    "acoustic_frame_config_ref: 'frames' }"),
              FailsWith(-79202, "No vocoder config found in engine config."));
  ASSERT_THAT(build("v2",
                    "[speech.tts.VocodingResourceParams.id] { engine_config_ref: 'engine' "
                    "acoustic_frame_config_ref: 'frames' default_target_speaker_reference: "
                    "'A' }"),
              IsOk());
  const VocodingData* data = nullptr;
  ASSERT_THAT(manager.GetResource("v2", &data), IsOk());
  EXPECT_EQ(data->amplitude_size(), 6);
  EXPECT_EQ(data->aperiodicity_size(), 5);
  EXPECT_EQ(data->frame_period(), 80);
  EXPECT_EQ(data->morphing_palette().default_speaker_reference(), "");  // No palette file.
}

}  // namespace
}  // namespace speech::tts
