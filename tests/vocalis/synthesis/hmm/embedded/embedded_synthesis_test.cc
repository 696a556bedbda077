#include "vocalis/synthesis/hmm/embedded/embedded_synthesis.h"

#include <cmath>
#include <numeric>
#include <thread>

#include <gmock/gmock.h>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/hmm_voice/tiny_hmm_voice.h"
#include "vocalis/synthesis/hmm/embedded/embedded_vocoder_data.h"
#include "vocalis/synthesis/hmm/embedded/pdf2speech_converter.h"

namespace speech::fenra::hmm {
namespace {

using test_support::OpenBytes;
using test_support::PhoneUtterance;
using ::testing::HasSubstr;

const HmmVoice& SampleVoice() {
  static const HmmVoice* voice = HmmVoice::Read(*OpenBytes(samples::HmmVoiceFile())).release();
  return *voice;
}

// A request's synthesis settings, as its utterance's "hmms" map holds them.
void SetRequest(LinguisticUtterance* utterance, const char* key, float value) {
  utterance->features().GetOrCreateSubMap("hmms")->SetFloat(key, value);
}

const HmmVoice& MixedExcitationVoice();

struct Synthesis {
  std::vector<int16_t> samples;
  int frames = 0;
  int status = kStatusReady;
};

// Every sample of the utterance, drawn `capacity` at a time.
Synthesis Synthesize(const HmmVoice& voice, const TreeMap& configuration,
                     LinguisticUtterance* utterance, int capacity) {
  Synthesis result;
  auto state = CreateEmbeddedSynthesisState(voice, configuration, nullptr, utterance);
  if (state == nullptr) return result;
  result.frames = state->models->total_frames;
  std::vector<int16_t> block(capacity);
  for (int calls = 0; state->status != kStatusFinished && state->status != kStatusFailed; ++calls) {
    const int count = GetAudio(block.data(), capacity, state.get());
    EXPECT_LE(count, capacity);
    result.samples.insert(result.samples.end(), block.begin(), block.begin() + count);
    if (calls > 100000) break;
  }
  result.status = state->status;
  return result;
}

Synthesis Synthesize(const std::vector<std::string>& phones, int capacity = 1024,
                     const TreeMap& configuration = TreeMap()) {
  return Synthesize(SampleVoice(), configuration, PhoneUtterance(phones).get(), capacity);
}

// The strongest periodicity of samples [first, first + length), in Hz at 16 kHz.
double MeasuredPitch(const std::vector<int16_t>& samples, size_t first, size_t length) {
  int best_lag = 0;
  double best = 0;
  for (int lag = 16000 / 400; lag <= 16000 / 50; ++lag) {
    double sum = 0, energy = 0;
    for (size_t i = first; i < first + length; ++i) {
      sum += static_cast<double>(samples[i]) * samples[i + lag];
      energy += static_cast<double>(samples[i + lag]) * samples[i + lag];
    }
    const double score = energy > 0 ? sum / std::sqrt(energy) : 0;
    if (score > best) {
      best = score;
      best_lag = lag;
    }
  }
  return 16000.0 / best_lag;
}

TEST(EmbeddedSynthesisTest, TheRequestsOutputGainScalesTheSamples) {
  const auto peak = [](float gain) {
    auto utterance = PhoneUtterance({"sil", "aa", "sil"});
    utterance->features().SetFloat("output_gain", gain);
    const Synthesis result = Synthesize(SampleVoice(), TreeMap(), utterance.get(), 1024);
    int largest = 0;
    for (int16_t x : result.samples) largest = std::max(largest, std::abs(int{x}));
    return largest;
  };
  // Quiet enough that nothing clips.
  const int loud = peak(0.02f);
  ASSERT_GT(loud, 100);
  ASSERT_LT(loud, 30000);
  EXPECT_NEAR(peak(0.01f), loud / 2, loud * 0.01 + 1);
}

TEST(EmbeddedSynthesisTest, TFramesGiveTMinusTwoFramePeriods) {
  const Synthesis result = Synthesize({"sil", "aa", "m", "iy", "sil"});
  EXPECT_EQ(result.status, kStatusFinished);
  ASSERT_GT(result.frames, 100);
  EXPECT_EQ(result.samples.size(), static_cast<size_t>((result.frames - 2) * 80));
  // Speech in the middle, near silence at the ends.
  auto energy = [&](size_t first, size_t count) {
    double sum = 0;
    for (size_t i = first; i < first + count; ++i)
      sum += static_cast<double>(result.samples[i]) * result.samples[i];
    return sum / count;
  };
  EXPECT_GT(energy(40 * 80, 20 * 80), 100 * energy(0, 20 * 80));
}

TEST(EmbeddedSynthesisTest, ThePitchIsTheModels) {
  // The vowel's middle state, frames 40 + 3 + 4 .. 40 + 3 + 4 + 6, at exp(log 110 + 0.04) Hz.
  const double expected = 110 * std::exp(0.04);
  const Synthesis plain = Synthesize({"sil", "aa", "sil"});
  ASSERT_EQ(plain.status, kStatusFinished);
  const size_t middle = (40 + 7 - 1) * 80;  // One frame less: frame 0 is never heard.
  EXPECT_NEAR(MeasuredPitch(plain.samples, middle, 320), expected, expected * 0.03);

  auto doubled_utterance = PhoneUtterance({"sil", "aa", "sil"});
  SetRequest(doubled_utterance.get(), "multiply_f0", 2);
  const Synthesis doubled = Synthesize(SampleVoice(), TreeMap(), doubled_utterance.get(), 1024);
  EXPECT_NEAR(MeasuredPitch(doubled.samples, middle, 320), 2 * expected, 2 * expected * 0.03);
}

TEST(EmbeddedSynthesisTest, TheDurationFactorStretchesTheSpeech) {
  auto utterance = PhoneUtterance({"sil", "aa", "iy", "sil"});
  const int plain = Synthesize(SampleVoice(), TreeMap(), utterance.get(), 1024).frames;
  // Every state of the two vowels gains one variance (1 frame); the silences keep 40 frames.
  SetRequest(utterance.get(), "dur_factor", 1);
  const Synthesis stretched = Synthesize(SampleVoice(), TreeMap(), utterance.get(), 1024);
  EXPECT_EQ(stretched.frames, plain + 10);
  EXPECT_EQ(stretched.samples.size(), static_cast<size_t>((plain + 10 - 2) * 80));
  // The times written back follow the frames.
  EXPECT_FLOAT_EQ(utterance->specifications().ItemAt(1)->GetFloat("start"), 40 * 0.005f);
  EXPECT_FLOAT_EQ(utterance->specifications().ItemAt(1)->GetFloat("end"), (40 + 25) * 0.005f);
}

TEST(EmbeddedSynthesisTest, BlocksOfAnySizeGiveTheSameSamples) {
  const Synthesis reference = Synthesize({"sil", "s", "aa", "sil"}, 1024);
  ASSERT_EQ(reference.status, kStatusFinished);
  for (int capacity : {50, 80, 97, 1, 79, 100000}) {
    SCOPED_TRACE(capacity);
    const Synthesis result = Synthesize({"sil", "s", "aa", "sil"}, capacity);
    EXPECT_EQ(result.status, kStatusFinished);
    EXPECT_EQ(result.samples, reference.samples);
  }
}

TEST(EmbeddedSynthesisTest, InterleavedRequestsDoNotDisturbEachOther) {
  const Synthesis alone = Synthesize({"sil", "aa", "s", "sil"}, 97);
  auto first_utterance = PhoneUtterance({"sil", "aa", "s", "sil"});
  auto second_utterance = PhoneUtterance({"sil", "iy", "m", "sil"});
  const TreeMap configuration;
  auto first =
      CreateEmbeddedSynthesisState(SampleVoice(), configuration, nullptr, first_utterance.get());
  auto second =
      CreateEmbeddedSynthesisState(SampleVoice(), configuration, nullptr, second_utterance.get());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  std::vector<int16_t> samples, block(97);
  while (first->status != kStatusFinished) {
    const int count = GetAudio(block.data(), 97, first.get());
    samples.insert(samples.end(), block.begin(), block.begin() + count);
    GetAudio(block.data(), 97, second.get());
  }
  EXPECT_EQ(samples, alone.samples);
}

TEST(EmbeddedSynthesisTest, RequestsOnOtherThreadsDoNotDisturbEachOther) {
  // The mixed excitation's noise too belongs to its request.
  const HmmVoice& voice = MixedExcitationVoice();
  TreeMap configuration;
  configuration.GetOrCreateSubMap("hmms")->SetString("excitation_type", "ap_embedded");
  const auto speak = [&](const std::vector<std::string>& phones) {
    return Synthesize(voice, configuration, PhoneUtterance(phones).get(), 97).samples;
  };
  const std::vector<int16_t> alone = speak({"sil", "aa", "s", "sil"});
  std::vector<std::vector<int16_t>> results(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] {
      results[i] = i % 2 == 0 ? speak({"sil", "aa", "s", "sil"}) : speak({"sil", "iy", "m", "sil"});
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(results[0], alone);
  EXPECT_EQ(results[2], alone);
  EXPECT_EQ(results[1], results[3]);
}

TEST(EmbeddedSynthesisTest, LosslessStorageGivesIdenticalAudio) {
  HmmVoice binary(DensityStorage::kBinary);
  ASSERT_TRUE(binary.ConvertFrom(SampleVoice()));
  const Synthesis flexible = Synthesize({"sil", "m", "aa", "sil"});
  auto utterance = PhoneUtterance({"sil", "m", "aa", "sil"});
  const Synthesis packed = Synthesize(binary, TreeMap(), utterance.get(), 1024);
  EXPECT_EQ(packed.samples, flexible.samples);
}

// Quantised densities, durations among them, come near.
TEST(EmbeddedSynthesisTest, QuantizedStorageGivesAudioOfNearlyTheSameLength) {
  const Synthesis flexible = Synthesize({"sil", "m", "aa", "sil"});
  auto utterance = PhoneUtterance({"sil", "m", "aa", "sil"});
  HmmVoice quantized(DensityStorage::kQuantized16);
  ASSERT_TRUE(quantized.ConvertFrom(SampleVoice()));
  const Synthesis coded = Synthesize(quantized, TreeMap(), utterance.get(), 1024);
  EXPECT_EQ(coded.status, kStatusFinished);
  EXPECT_NEAR(coded.frames, flexible.frames, flexible.frames / 20);
}

TEST(EmbeddedSynthesisTest, StreamsFinishWithoutAudioToPlay) {
  TreeMap configuration;
  configuration.GetOrCreateSubMap("hmms")->SetBool("no_vocoder", true);
  const Synthesis silent = Synthesize({"sil", "aa", "sil"}, 1024, configuration);
  EXPECT_EQ(silent.status, kStatusFinished);
  EXPECT_TRUE(silent.samples.empty());
  // An utterance of fewer than two frames has nothing to vocode.
  auto state =
      CreateEmbeddedSynthesisState(SampleVoice(), TreeMap(), nullptr, PhoneUtterance({"aa"}).get());
  ASSERT_NE(state, nullptr);
  state->workspace->spectrum.Clear();
  state->workspace->spectrum.pdfs.resize(1);
  int16_t block[80];
  EXPECT_EQ(GetAudio(block, 80, state.get()), 0);
  EXPECT_EQ(state->status, kStatusFinished);
}

TEST(EmbeddedSynthesisTest, RefusesBlocksWithoutRoomAndUtterancesWithoutLabels) {
  EngineLogCapture log;
  auto utterance = PhoneUtterance({"sil", "aa", "sil"});
  auto state = CreateEmbeddedSynthesisState(SampleVoice(), TreeMap(), nullptr, utterance.get());
  ASSERT_NE(state, nullptr);
  int16_t block[1];
  EXPECT_EQ(GetAudio(block, 0, state.get()), 0);
  EXPECT_EQ(state->status, kStatusFailed);
  EXPECT_EQ(GetAudio(block, 1, state.get()), 0);

  utterance->specifications().ItemAt(1)->features().Erase("hmm_label");
  EXPECT_EQ(CreateEmbeddedSynthesisState(SampleVoice(), TreeMap(), nullptr, utterance.get()),
            nullptr);
  const std::string messages = log.Take();
  EXPECT_THAT(messages, HasSubstr("HMM model names not present in the utterance"));
  EXPECT_THAT(messages, HasSubstr("Failed to setup models"));
}

}  // namespace
}  // namespace speech::fenra::hmm

namespace speech::fenra::hmm {
namespace {

const HmmVoice& MixedExcitationVoice() {
  static const HmmVoice* voice =
      HmmVoice::Read(*OpenBytes(samples::HmmVoiceFile(/*mixed_excitation=*/true))).release();
  return *voice;
}

TreeMap ExcitationConfiguration(const char* excitation) {
  TreeMap configuration;
  configuration.GetOrCreateSubMap("hmms")->SetString("excitation_type", excitation);
  return configuration;
}

TEST(EmbeddedSynthesisTest, EveryEmbeddedExcitationSpeaksAtTheModelsPitch) {
  ASSERT_TRUE(MixedExcitationVoice().has_mixed_excitation());
  const double expected = 110 * std::exp(0.04);
  for (const char* excitation : {"ap_embedded", "pulse", "lumeth_mcep_band_ap"}) {
    SCOPED_TRACE(excitation);
    EngineLogCapture log;
    const TreeMap configuration = ExcitationConfiguration(excitation);
    auto utterance = PhoneUtterance({"sil", "aa", "sil"});
    const Synthesis result = Synthesize(MixedExcitationVoice(), configuration, utterance.get(), 97);
    ASSERT_EQ(result.status, kStatusFinished) << log.Take();
    // The harmonic vocoder lags by its pitch periods; the others give every frame.
    EXPECT_LE(result.samples.size(), static_cast<size_t>((result.frames - 2) * 80));
    EXPECT_GE(result.samples.size(), static_cast<size_t>((result.frames - 4) * 80));
    const size_t middle = (40 + 7 - 1) * 80 - 80;
    EXPECT_NEAR(MeasuredPitch(result.samples, middle, 320), expected, expected * 0.05);
  }
}

TEST(EmbeddedSynthesisTest, RefusesExcitationsThatEmbeddedVoicesLack) {
  EngineLogCapture log;
  const TreeMap configuration = ExcitationConfiguration("ap_embedded_pulses");
  EXPECT_EQ(CreateEmbeddedSynthesisState(MixedExcitationVoice(), configuration, nullptr,
                                         PhoneUtterance({"sil", "aa", "sil"}).get()),
            nullptr);
  EXPECT_THAT(log.Take(), HasSubstr("Failed to initialize mixed excitation"));
  // Nor can a voice without aperiodicities drive the mixed excitation.
  EXPECT_EQ(CreateEmbeddedSynthesisState(SampleVoice(), ExcitationConfiguration("ap_embedded"),
                                         nullptr, PhoneUtterance({"sil", "aa", "sil"}).get()),
            nullptr);
}

// The filter is set up for the voice's whole spectral order, statics and deltas, as in full
// synthesis: an LSP voice of 36 static coefficients is too wide for the fixed-point conversion.
TEST(EmbeddedSynthesisTest, TheFilterIsSetUpForTheWholeSpectralOrder) {
  test_support::TinyVoiceSpec spec;
  spec.voice_type = 1;
  spec.signal.gamma_stage = 1;
  std::vector<float> lsp(36);
  for (size_t k = 0; k < lsp.size(); ++k) lsp[k] = 0.08f * static_cast<float>(k + 1);
  spec.phones = {{"sil", 0, lsp, 3, 1, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}}};
  const std::unique_ptr<HmmVoice> voice = test_support::MakeTinyVoice(spec);
  ASSERT_NE(voice, nullptr);
  SynthesisControlParams params;
  params.excitation_type = kExcitationPulseNoise;
  params.fast_lsp2lpc = true;
  EngineLogCapture log;
  EmbeddedVocoderData vocoder;
  EXPECT_TRUE(vocoder.Initialize(params, *voice));
  EXPECT_THAT(log.Take(), HasSubstr("Fixed point LSP conversion cannot be used for static order "
                                    "of 36. Switching to floating point."));
}

}  // namespace
}  // namespace speech::fenra::hmm

namespace speech::fenra::hmm {
namespace {

// "sil aa sil" as words, the vowel's token asking for `key` scaled by `factor`.
std::unique_ptr<LinguisticUtterance> ModifiedVowel(const char* key, float factor) {
  auto utterance = PhoneUtterance({"sil", "aa", "sil"});
  LinguisticItem* token = utterance->specifications().ItemAt(1);
  for (int i = 0; i < 4; ++i) token = token->parent();
  token->features()
      .GetOrCreateSubMap("voicemod")
      ->GetOrCreateSubMap("word")
      ->SetVal(key, Val(std::vector<float>{factor}));
  return utterance;
}

// The sample voice with one text of its file replaced.
std::unique_ptr<HmmVoice> EditedSampleVoice(const std::string& from, const std::string& to) {
  std::string file = samples::HmmVoiceFile();
  const size_t at = file.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  file.replace(at, from.size(), to);
  return HmmVoice::Read(*OpenBytes(file));
}

// Voices at the edges of what loads, without warping or with the longest frames, speak all their
// frames.
TEST(EmbeddedSynthesisTest, UnwarpedVoicesAndTheLongestFramesSpeak) {
  const struct {
    const char* from;
    const char* to;
    int frame_period;
  } cases[] = {
      {"<FREQ-WARPING>\n0.42\n", "<FREQ-WARPING>\n0\n", 80},
      {"<FRAME-PERIOD>\n80\n", "<FRAME-PERIOD>\n2000\n", 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    const std::unique_ptr<HmmVoice> voice = EditedSampleVoice(c.from, c.to);
    ASSERT_NE(voice, nullptr);
    auto utterance = PhoneUtterance({"sil", "aa", "sil"});
    const Synthesis speech = Synthesize(*voice, TreeMap(), utterance.get(), 1024);
    EXPECT_EQ(speech.status, kStatusFinished);
    ASSERT_GT(speech.frames, 2);
    EXPECT_EQ(speech.samples.size(), static_cast<size_t>((speech.frames - 2) * c.frame_period));
    const auto loudest =
        std::max_element(speech.samples.begin(), speech.samples.end(),
                         [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
    EXPECT_GT(std::abs(*loudest), 100);
    EXPECT_LT(std::abs(*loudest), 32767);
  }
}

TEST(EmbeddedSynthesisTest, MarkupScalesTheF0AndTheDurations) {
  const double expected = 110 * std::exp(0.04);
  const size_t middle = (40 + 7 - 1) * 80;
  auto plain = PhoneUtterance({"sil", "aa", "sil"});
  const Synthesis reference = Synthesize(SampleVoice(), TreeMap(), plain.get(), 1024);
  EXPECT_NEAR(MeasuredPitch(reference.samples, middle, 320), expected, expected * 0.03);

  const Synthesis raised =
      Synthesize(SampleVoice(), TreeMap(), ModifiedVowel("f0", 1.5f).get(), 1024);
  EXPECT_EQ(raised.frames, reference.frames);
  EXPECT_NEAR(MeasuredPitch(raised.samples, middle, 320), 1.5 * expected, 1.5 * expected * 0.03);

  const Synthesis slowed =
      Synthesize(SampleVoice(), TreeMap(), ModifiedVowel("dur", 2).get(), 1024);
  EXPECT_EQ(slowed.frames, reference.frames + 20);  // The vowel's 20 frames, twice.
  EXPECT_EQ(slowed.samples.size(), static_cast<size_t>((slowed.frames - 2) * 80));
}

}  // namespace
}  // namespace speech::fenra::hmm

namespace speech::fenra::hmm {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The log magnitude of a mel-cepstrum (warping 0.42) at `hz`.
double CepstralLogMagnitude(const Pdf& cepstrum, int order, double hz) {
  const double omega = 2 * kPi * hz / 16000;
  const double alpha = 0.42;
  const double warped =
      omega + 2 * std::atan(alpha * std::sin(omega) / (1 - alpha * std::cos(omega)));
  double sum = 0;
  for (int k = 0; k <= order; ++k) sum += cepstrum[k].mean * std::cos(k * warped);
  return sum;
}

// The magnitude of samples [first, first + length) at `hz`, under a Hann window.
double LogMagnitudeAt(const std::vector<int16_t>& samples, size_t first, int length, double hz) {
  double re = 0, im = 0;
  for (int n = 0; n < length; ++n) {
    const double window = 0.5 - 0.5 * std::cos(2 * kPi * n / (length - 1));
    const double x = samples[first + n] * window;
    re += x * std::cos(2 * kPi * hz * n / 16000);
    im -= x * std::sin(2 * kPi * hz * n / 16000);
  }
  return std::log(std::hypot(re, im) + 1e-9);
}

TEST(EmbeddedSynthesisTest, TheSpectrumFollowsTheCepstrum) {
  // A long vowel, whose middle state lasts 6 + 4 frames at this factor; no postfilter to sharpen
  // its formants.
  auto utterance = PhoneUtterance({"sil", "aa", "sil"});
  SetRequest(utterance.get(), "dur_factor", 4);
  TreeMap configuration;
  configuration.GetOrCreateSubMap("hmms")->SetFloat("postfilter_coef", 0);
  auto state = CreateEmbeddedSynthesisState(SampleVoice(), configuration, nullptr, utterance.get());
  ASSERT_NE(state, nullptr);
  const Model& vowel = *state->models->models[1];
  const Pdf& cepstrum = vowel.state(2).mcp_pdf;
  const int middle_start = 40 + vowel.state(0).duration + vowel.state(1).duration - 1;
  std::vector<int16_t> samples, block(1024);
  while (state->status != kStatusFinished && state->status != kStatusFailed) {
    const int count = GetAudio(block.data(), 1024, state.get());
    samples.insert(samples.end(), block.begin(), block.begin() + count);
  }
  const size_t first = (middle_start + 2) * 80;
  const double f0 = MeasuredPitch(samples, first, 320);
  // At each harmonic below 4 kHz, the measured and the model's log magnitudes rise and fall
  // together.
  std::vector<double> measured, model;
  for (double hz = f0; hz < 4000; hz += f0) {
    measured.push_back(LogMagnitudeAt(samples, first, 560, hz));
    model.push_back(CepstralLogMagnitude(cepstrum, samples::kHmmVoiceCepstralOrder, hz));
  }
  auto mean = [](const std::vector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0) / v.size();
  };
  const double mean_measured = mean(measured), mean_model = mean(model);
  double covariance = 0, var_measured = 0, var_model = 0;
  for (size_t i = 0; i < measured.size(); ++i) {
    covariance += (measured[i] - mean_measured) * (model[i] - mean_model);
    var_measured += (measured[i] - mean_measured) * (measured[i] - mean_measured);
    var_model += (model[i] - mean_model) * (model[i] - mean_model);
  }
  EXPECT_GT(covariance / std::sqrt(var_measured * var_model), 0.9);
}

}  // namespace
}  // namespace speech::fenra::hmm
