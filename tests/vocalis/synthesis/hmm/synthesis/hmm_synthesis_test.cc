#include "vocalis/synthesis/hmm/synthesis/hmm_synthesis.h"

#include <cmath>
#include <complex>

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/hmm_voice/tiny_hmm_voice.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/framework/file/simple_file_resource.h"
#include "vocalis/schemas/acoustics/hmm_diags.pb.h"
#include "vocalis/synthesis/dsp/ap_bands.h"
#include "vocalis/synthesis/hmm/synthesis/vocoder_data.h"

namespace speech::fenra::hmm {
namespace {

using test_support::PhoneUtterance;
using test_support::TinyPhone;
using test_support::TinyVoiceSpec;
using ::testing::HasSubstr;

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 16000;
constexpr int kPeriod = 80;  // Samples per frame.
constexpr int kStates = 3;
constexpr float kStateFrames = 20;
// A tilted spectrum with a bump: ln |H| = sum c_k cos(k w~) on the warped frequency.
// c0 sets the level: pulses of height sqrt(period) come out near 1000.
const std::vector<float> kCepstrum = {4.5f, 0.6f, -0.3f, 0.25f, 0.1f, -0.05f};

TinyVoiceSpec VoiceSpec(int voice_type = 0) {
  TinyVoiceSpec spec;
  spec.voice_type = voice_type;
  spec.states = kStates;
  const std::vector<float> quiet = {-6, 0, 0, 0, 0, 0};
  spec.phones = {{"a", 160, kCepstrum, kStateFrames, 1, {}},
                 {"i", 250, {4.0f, -0.4f, 0.2f, 0, 0, 0}, kStateFrames / 2, 1, {}},
                 {"sil", 0, quiet, 5, 1, {}}};
  if (voice_type != 0) {
    ApBands bands(kRate);
    EXPECT_TRUE(bands.Initialize());
    for (TinyPhone& phone : spec.phones) {
      // Voiced phones are periodic in every band but the top one, silence is noise.
      phone.aperiodicity.assign(bands.num_bands(), phone.f0 > 0 ? -30.0f : 0.0f);
      if (phone.f0 > 0) phone.aperiodicity.back() = -10;
    }
  }
  return spec;
}

TreeMap Params(const std::string& extra = "") {
  TreeMap params;
  EXPECT_TRUE(TreeMap::ParseDefinitions("hmms.sils_duration 0 ; hmms.postfilter_coef 0 ; " + extra,
                                        &params));
  return params;
}

SynthesisRequest Request(const std::vector<std::string>& phones) {
  SynthesisRequest request;
  request.utterance = PhoneUtterance(phones);
  return request;
}

std::vector<int16_t> Whole(const HmmVoice& voice, const TreeMap& params,
                           SynthesisRequest* request) {
  EngineLogCapture log;
  EXPECT_TRUE(GenerateAudio(voice, params, nullptr, request)) << log.Take();
  return request->waveform->get()->samples;
}

std::vector<int16_t> Buffered(const HmmVoice& voice, const TreeMap& params,
                              LinguisticUtterance* utterance, int chunk) {
  EngineLogCapture log;
  auto state = CreateSynthesisState(voice, params, nullptr, utterance);
  EXPECT_NE(state, nullptr) << log.Take();
  std::vector<int16_t> samples;
  if (state == nullptr) return samples;
  std::vector<int16_t> buffer(chunk);
  for (int calls = 0; state->status != kStatusFinished && calls < 100000; ++calls) {
    const int n = SynthesizeChunk(state.get(), buffer.data(), chunk);
    EXPECT_LE(n, chunk);
    EXPECT_NE(state->status, kStatusFailed);
    samples.insert(samples.end(), buffer.begin(), buffer.begin() + n);
  }
  EXPECT_EQ(SynthesizeChunk(state.get(), buffer.data(), chunk), 0);
  return samples;
}

// The period, in samples, of a voiced stretch: the shortest lag at which the signal's normalised
// autocorrelation peaks above 0.5. The best-correlated lag need not be the period: the pulse
// excitation delays a pulse that falls on a frame's first sample by one, so a train of 100-sample
// periods in 80-sample frames repeats exactly only every fourth pulse.
int MeasuredPeriod(const std::vector<int16_t>& x, int begin, int end) {
  constexpr int kShortest = 30;
  constexpr int kLongest = 400;
  const auto score = [&](int lag) {
    double xy = 0, xx = 0, yy = 0;
    for (int n = begin; n + lag < end; ++n) {
      xy += static_cast<double>(x[n]) * x[n + lag];
      xx += static_cast<double>(x[n]) * x[n];
      yy += static_cast<double>(x[n + lag]) * x[n + lag];
    }
    return xy / std::sqrt(xx * yy + 1e-9);
  };
  double before = score(kShortest - 1);
  double here = score(kShortest);
  for (int lag = kShortest; lag < kLongest; ++lag) {
    const double after = score(lag + 1);
    if (here > 0.5 && here >= before && here > after) return lag;
    before = here;
    here = after;
  }
  return 0;
}

// ln |X(f)| of a Hann-windowed stretch.
double LogMagnitude(const std::vector<int16_t>& x, int begin, int length, double hz) {
  std::complex<double> sum = 0;
  for (int n = 0; n < length; ++n) {
    const double window = 0.5 - 0.5 * std::cos(2 * kPi * n / length);
    sum += window * x[begin + n] * std::polar(1.0, -2 * kPi * hz * n / kRate);
  }
  return std::log(std::abs(sum));
}

// ln |H| of the cepstrum at `hz`, on the all-pass warped frequency.
double CepstralLogMagnitude(const std::vector<float>& c, double hz, double alpha) {
  const double w = 2 * kPi * hz / kRate;
  const double warped =
      std::atan2((1 - alpha * alpha) * std::sin(w), (1 + alpha * alpha) * std::cos(w) - 2 * alpha);
  double sum = 0;
  for (size_t k = 0; k < c.size(); ++k) sum += c[k] * std::cos(k * warped);
  return sum;
}

// Whether the harmonics of the middle of `whole` (F0 160 Hz) follow the envelope of `cepstrum`.
void ExpectEnvelope(const std::vector<int16_t>& whole, const std::vector<float>& cepstrum) {
  const int middle = static_cast<int>(whole.size()) / 2;
  const int length = 1600;
  const double reference = LogMagnitude(whole, middle - length / 2, length, 160);
  const double model_reference = CepstralLogMagnitude(cepstrum, 160, 0.42);
  for (int harmonic = 2; harmonic * 160 < 7000; ++harmonic) {
    const double hz = harmonic * 160.0;
    EXPECT_NEAR(LogMagnitude(whole, middle - length / 2, length, hz) - reference,
                CepstralLogMagnitude(cepstrum, hz, 0.42) - model_reference, 0.1)
        << hz << " Hz";
  }
}

TEST(HmmSynthesisTest, TFramesGiveTMinusTwoFramesOfSpeech) {
  const auto voice = test_support::MakeTinyVoice(VoiceSpec());
  ASSERT_NE(voice, nullptr);
  const TreeMap params = Params();
  SynthesisRequest request = Request({"a"});
  const std::vector<int16_t> whole = Whole(*voice, params, &request);
  const int frames = kStates * static_cast<int>(kStateFrames);
  ASSERT_EQ(whole.size(), size_t{frames} * kPeriod);
  // The last two frames are silence, the frames before them speech.
  for (size_t n = (frames - 2) * kPeriod; n < whole.size(); ++n) ASSERT_EQ(whole[n], 0) << n;
  EXPECT_NE(*std::max_element(whole.end() - 3 * kPeriod, whole.end() - 2 * kPeriod), 0);

  LinguisticUtterance* utterance = request.utterance.get();
  const std::vector<int16_t> reference = Buffered(*voice, params, utterance, 1024);
  ASSERT_EQ(reference.size(), size_t{frames - 2} * kPeriod);
  EXPECT_TRUE(std::equal(reference.begin(), reference.end(), whole.begin()));
  for (int chunk : {50, 80, 97, 1}) {
    EXPECT_EQ(Buffered(*voice, params, utterance, chunk), reference) << chunk;
  }
}

TEST(HmmSynthesisTest, InterleavedRequestsGiveTheSameBytes) {
  const auto voice = test_support::MakeTinyVoice(VoiceSpec());
  const TreeMap params = Params();
  auto first = PhoneUtterance({"sil", "a", "i", "sil"});
  auto second = PhoneUtterance({"i", "a"});
  const std::vector<int16_t> alone_first = Buffered(*voice, params, first.get(), 97);
  const std::vector<int16_t> alone_second = Buffered(*voice, params, second.get(), 97);
  auto a = CreateSynthesisState(*voice, params, nullptr, first.get());
  auto b = CreateSynthesisState(*voice, params, nullptr, second.get());
  ASSERT_TRUE(a && b);
  std::vector<int16_t> out_a, out_b, buffer(97);
  while (a->status != kStatusFinished || b->status != kStatusFinished) {
    int n = SynthesizeChunk(a.get(), buffer.data(), 97);
    out_a.insert(out_a.end(), buffer.begin(), buffer.begin() + n);
    n = SynthesizeChunk(b.get(), buffer.data(), 97);
    out_b.insert(out_b.end(), buffer.begin(), buffer.begin() + n);
  }
  EXPECT_EQ(out_a, alone_first);
  EXPECT_EQ(out_b, alone_second);
}

TEST(HmmSynthesisTest, MeasuredPitchAndSpectrumAreTheModels) {
  const auto voice = test_support::MakeTinyVoice(VoiceSpec());
  SynthesisRequest request = Request({"a"});
  const std::vector<int16_t> whole = Whole(*voice, Params(), &request);
  const int middle = static_cast<int>(whole.size()) / 2;
  EXPECT_EQ(MeasuredPeriod(whole, middle - 800, middle + 800), kRate / 160);
  // The harmonics of the pulse train, whose spectrum is flat, follow the cepstral envelope.
  ExpectEnvelope(whole, kCepstrum);
  // The pitch track holds the model's F0 in Hz on frames 1 .. T - 2.
  const Track& pitch = *request.tracks[kPitchTrack];
  ASSERT_EQ(pitch.num_frames(), kStates * static_cast<int>(kStateFrames));
  EXPECT_FLOAT_EQ(pitch.Value(0, 0), 0);
  EXPECT_NEAR(pitch.Value(30, 0), 160, 0.01);
  EXPECT_NEAR(pitch.Time(30), 30 * 0.005, 1e-6);
  const TreeMap& uf = *request.utterance->specifications().head()->Find("uf")->AsMap();
  EXPECT_EQ(uf.Get("unit_name").AsString(), "a");
  EXPECT_FLOAT_EQ(uf.Get("duration").AsFloat(), 0.3f);
  EXPECT_NEAR(uf.Get("f0_mid").AsFloat(), 160, 0.01);
  // State 1 holds frame 0, whose pitch stays empty.
  EXPECT_NEAR(uf.Get("f0_first").AsFloat(), 160 * 19 / 20.0, 0.01);
}

TEST(HmmSynthesisTest, ScaleFilesSharpenTheEnvelope) {
  const auto voice = test_support::MakeTinyVoice(VoiceSpec());
  const test_support::TempFolder folder;
  // Every state of "a" at 0.5: coefficient i is scaled by exp(0.5 x 0.2 x i).
  const std::string path = folder.Write("scales.txt",
                                        "{abcdefsil-a+sil -s0}=0.5\n{abcdefsil-a+sil -s1}=0.5\n"
                                        "{abcdefsil-a+sil -s2}=0.5,0.7\n");
  SynthesisRequest request = Request({"a"});
  const std::vector<int16_t> whole = Whole(
      *voice, Params("param_scale_factors_file \"" + path + "\" ; param_scale_over_emphasis 0.2 ;"),
      &request);
  std::vector<float> sharpened = kCepstrum;
  for (size_t i = 1; i < sharpened.size(); ++i) sharpened[i] *= std::exp(0.5f * 0.2f * i);
  ExpectEnvelope(whole, sharpened);
  // With de-emphasis the coefficients are scaled around the de-emphasis cepstrum.
  const std::vector<int16_t> deemphasised =
      Whole(*voice,
            Params("param_scale_factors_file \"" + path +
                   "\" ; param_scale_over_emphasis 0.2 ; mcep_do_deemphasis true ;"),
            &request);
  std::vector<float> around = kCepstrum;
  for (size_t i = 1; i < around.size(); ++i) {
    const float offset = CepstralTransform::Offset(i);
    around[i] = (around[i] + offset) * std::exp(0.5f * 0.2f * i) - offset;
  }
  ExpectEnvelope(deemphasised, around);
  // With the high-pass filter as well, the change around that cepstrum passes through the matrix.
  const std::vector<int16_t> filtered =
      Whole(*voice,
            Params("param_scale_factors_file \"" + path +
                   "\" ; param_scale_over_emphasis 0.2 ; mcep_do_deemphasis true ; "
                   "apply_mcep_hp_filter true ;"),
            &request);
  std::vector<float> through = kCepstrum;
  const int m = static_cast<int>(through.size()) - 1;
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= m; ++j) {
      through[i] += CepstralTransform::HighPass(i, j) * (std::exp(0.5f * 0.2f * j) - 1) *
                    (kCepstrum[j] + CepstralTransform::Offset(j));
    }
  }
  ExpectEnvelope(filtered, through);
}

// The smoothed scale of each frame: 0.7 of the frame before, 0.15 of the one before that and of
// this one. Frame 0's row is taken once to fill the history and once for the first spectrum.
TEST(HmmSynthesisTest, PoleScalingStartsWithTheFirstSpectrumScaled) {
  const auto voice = test_support::MakeTinyVoice(VoiceSpec());
  const SynthesisControlParams control(voice->signal(), Params());
  constexpr int kFrames = 4;
  constexpr float kScale = 0.5f, kOverEmphasis = 0.2f;
  const int dims = kCepstrum.size();
  const auto speak = [&](std::vector<float> spectra, bool pole_scaling) {
    VocoderData vocoder;
    EXPECT_TRUE(vocoder.Initialize(control, *voice));
    ParameterStreamSet set;
    set.mcp.static_dim = dims;
    set.mcp.frames = kFrames;
    set.mcp.par = spectra.data();
    set.f0.assign(kFrames, 125);
    std::vector<float> excitation(kPeriod);
    set.excitation = excitation.data();
    set.mcp_scale_rows.assign(kFrames, {kScale});
    EXPECT_TRUE(pole_scaling
                    ? vocoder.StartVocoderWithPoleScaling(control, set, kOverEmphasis, false, false)
                    : vocoder.StartVocoder(control, set));
    EXPECT_TRUE(vocoder.FirstExcitation(control, &set));
    std::vector<int16_t> samples((kFrames - 2) * kPeriod);
    for (int t = 1; t < kFrames - 1; ++t) {
      EXPECT_TRUE(vocoder.NextExcitation(control, &set));
      EXPECT_TRUE(vocoder.SynthesizeFrame(control, set, t, samples.data() + (t - 1) * kPeriod));
    }
    return samples;
  };
  std::vector<float> spectra, scaled;
  for (int t = 0; t < kFrames; ++t) {
    const float smoothed = t == 0 ? 0.7f * kScale + 0.15f * kScale : kScale;
    for (int i = 0; i < dims; ++i) {
      spectra.push_back(kCepstrum[i]);
      scaled.push_back(i == 0 ? kCepstrum[i]
                              : kCepstrum[i] * std::exp(smoothed * kOverEmphasis * i));
    }
  }
  const std::vector<int16_t> expected = speak(scaled, false);
  const std::vector<int16_t> samples = speak(spectra, true);
  ASSERT_EQ(samples.size(), expected.size());
  EXPECT_NE(*std::max_element(samples.begin(), samples.end()), 0);
  for (size_t n = 0; n < samples.size(); ++n) ASSERT_NEAR(samples[n], expected[n], 1) << n;
}

TEST(HmmSynthesisTest, F0AndDurationScalesChangePitchAndLength) {
  const auto voice = test_support::MakeTinyVoice(VoiceSpec());
  const TreeMap params = Params();
  const auto scaled = [&](const std::string& voicemod, const std::string& utterance_settings) {
    SynthesisRequest request = Request({"a"});
    TreeMap* token = &request.utterance->tokens().head()->features();
    EXPECT_TRUE(TreeMap::ParseDefinitions(voicemod, token));
    EXPECT_TRUE(TreeMap::ParseDefinitions(utterance_settings, &request.utterance->features()));
    return Whole(*voice, params, &request);
  };
  const std::vector<int16_t> plain = scaled("", "");
  const std::vector<int16_t> higher = scaled("voicemod.word.f0 { 1.25 } ;", "");
  const std::vector<int16_t> longer = scaled("voicemod.word.dur { 2 } ;", "");
  const std::vector<int16_t> multiplied = scaled("", "hmms.multiply_f0 2 ;");
  EXPECT_EQ(higher.size(), plain.size());
  EXPECT_EQ(longer.size(), 2 * plain.size());
  const auto period = [](const std::vector<int16_t>& x) {
    const int middle = static_cast<int>(x.size()) / 2;
    return MeasuredPeriod(x, middle - 800, middle + 800);
  };
  EXPECT_EQ(period(plain), 100);
  EXPECT_EQ(period(higher), 80);  // 200 Hz.
  EXPECT_EQ(period(longer), 100);
  EXPECT_EQ(period(multiplied), 50);  // 320 Hz.
}

TEST(HmmSynthesisTest, AVoiceWithLogF0InEveryFrameSpeaksAtItsScaledPitch) {
  const auto voice = test_support::MakeTinyVoice(VoiceSpec(8));
  ASSERT_NE(voice, nullptr);
  for (const float factor : {1.0f, 1.25f}) {
    SynthesisRequest request = Request({"sil", "a", "sil"});
    TreeMap* token = &request.utterance->tokens().head()->next()->features();
    ASSERT_TRUE(
        TreeMap::ParseDefinitions("voicemod.word.f0 { " + std::to_string(factor) + " } ;", token));
    const std::vector<int16_t> whole = Whole(*voice, Params(), &request);
    // Each silence's 15 frames, the vowel's 60.
    ASSERT_EQ(whole.size(), size_t{90} * kPeriod);
    const int middle = static_cast<int>(whole.size()) / 2;
    EXPECT_EQ(MeasuredPeriod(whole, middle - 800, middle + 800), std::lround(100 / factor));
    const Track& pitch = *request.tracks[kPitchTrack];
    EXPECT_EQ(pitch.Value(5, 0), 0);  // Silence stays unvoiced.
    // The vowel's frames are rows 15 to 74 of the log-F0 stream: all of them are scaled.
    for (int t : {16, 45, 73}) EXPECT_NEAR(pitch.Value(t, 0), 160 * factor, 0.1) << t;
  }
}

TEST(HmmSynthesisTest, TheRequestsOutputGainScalesTheSamples) {
  const auto voice = test_support::MakeTinyVoice(VoiceSpec());
  const auto peak = [&](float gain) {
    SynthesisRequest request = Request({"a"});
    if (gain != 1) request.utterance->features().SetFloat("output_gain", gain);
    const std::vector<int16_t> samples = Whole(*voice, Params(), &request);
    int largest = 0;
    for (int16_t x : samples) largest = std::max(largest, std::abs(int{x}));
    return largest;
  };
  const int full = peak(1);
  ASSERT_GT(full, 100);
  EXPECT_NEAR(peak(0.5f), full / 2, full * 0.01 + 1);
}

TEST(HmmSynthesisTest, TheLosslessFormSoundsTheSame) {
  const auto flexible = test_support::MakeTinyVoice(VoiceSpec());
  const auto binary = test_support::ConvertTinyVoice(*flexible, DensityStorage::kBinary);
  ASSERT_NE(binary, nullptr);
  SynthesisRequest first = Request({"sil", "a", "i", "sil"});
  SynthesisRequest second = Request({"sil", "a", "i", "sil"});
  EXPECT_EQ(Whole(*flexible, Params(), &first), Whole(*binary, Params(), &second));
}

TEST(HmmSynthesisTest, MixedExcitationsSpeakAtTheModelsPitch) {
  const auto voice = test_support::MakeTinyVoice(VoiceSpec(5));
  ASSERT_NE(voice, nullptr);
  for (const char* excitation : {"ap_embedded", "ap_embedded_pulses"}) {
    SCOPED_TRACE(excitation);
    const TreeMap params = Params("hmms.excitation_type \"" + std::string(excitation) + "\" ;");
    SynthesisRequest request = Request({"a"});
    const std::vector<int16_t> whole = Whole(*voice, params, &request);
    ASSERT_EQ(whole.size(), size_t{60} * kPeriod);
    const int middle = static_cast<int>(whole.size()) / 2;
    EXPECT_EQ(MeasuredPeriod(whole, middle - 800, middle + 800), 100);
    EXPECT_EQ(Buffered(*voice, params, request.utterance.get(), 97),
              std::vector<int16_t>(whole.begin(), whole.end() - 2 * kPeriod));
  }
}

// The aperiodicity track that a voice with mixed excitation keeps has one row per frame and one
// column per band, also under the plain pulses, which generate no aperiodicities: it is 0 then.
TEST(HmmSynthesisTest, AMixedExcitationVoiceKeepsItsAperiodicityTrackUnderEveryExcitation) {
  const TinyVoiceSpec spec = VoiceSpec(5);
  const auto voice = test_support::MakeTinyVoice(spec);
  ASSERT_NE(voice, nullptr);
  const int bands = static_cast<int>(spec.phones[0].aperiodicity.size());
  for (const char* excitation : {"ap_embedded", "pulse_noise"}) {
    SCOPED_TRACE(excitation);
    const bool mixed = std::string(excitation) == "ap_embedded";
    const TreeMap params =
        Params("hmms.save_gen_params true ; " +
               (mixed ? "hmms.excitation_type \"ap_embedded\" ;" : std::string()));
    SynthesisRequest request = Request({"a"});
    Whole(*voice, params, &request);
    const auto* track =
        static_cast<const Track*>(request.utterance->features().Get("p_me").AsPointer());
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->num_frames(), 60);
    ASSERT_EQ(track->num_channels(), bands);
    for (int t : {0, 30, 59}) {
      EXPECT_NEAR(track->Value(t, 0), mixed ? -30 : 0, mixed ? 1 : 0) << t;
    }
  }
}

// Voices at the edges of what loads, without warping or with the longest frames, speak every
// frame, with plain and mixed excitation.
TEST(HmmSynthesisTest, UnwarpedVoicesAndTheLongestFramesSpeak) {
  for (const VoiceSignal& signal :
       {VoiceSignal{kRate, kPeriod, 0.0f, 0}, VoiceSignal{kRate, 2000, 0.42f, 0}}) {
    for (int voice_type : {0, 5}) {
      SCOPED_TRACE(testing::Message() << signal.frame_period << " " << signal.frequency_warping
                                      << " type " << voice_type);
      TinyVoiceSpec spec = VoiceSpec(voice_type);
      spec.signal = signal;
      const auto voice = test_support::MakeTinyVoice(spec);
      ASSERT_NE(voice, nullptr);
      SynthesisRequest request = Request({"a"});
      const std::vector<int16_t> whole = Whole(*voice, Params(), &request);
      ASSERT_EQ(whole.size(), size_t{60} * signal.frame_period);
      const int16_t loudest = *std::max_element(whole.begin(), whole.end());
      EXPECT_GT(loudest, 100);
      EXPECT_LT(loudest, 32767);
    }
  }
}

// An utterance whose whole waveform would pass 2^31 - 1 samples (1,080,000 frames of the longest
// period) is refused before anything is allocated, rather than sized by a product that wraps on
// 32 bits.
TEST(HmmSynthesisTest, UtterancesTooLongToHoldAreRefused) {
  TinyVoiceSpec spec = VoiceSpec();
  spec.signal = VoiceSignal{kRate, 2000, 0.42f, 0};
  spec.phones[0].state_frames = 360000;
  const auto voice = test_support::MakeTinyVoice(spec);
  ASSERT_NE(voice, nullptr);
  SynthesisRequest request = Request({"a"});
  EngineLogCapture log;
  EXPECT_FALSE(GenerateAudio(*voice, Params(), nullptr, &request));
  EXPECT_THAT(log.Take(), HasSubstr("Utterance of 1080000 frames of 2000 samples is too long"));
}

TEST(HmmSynthesisTest, VerboseSynthesisLeavesItsDiagnostics) {
  const auto voice = test_support::MakeTinyVoice(VoiceSpec());
  const test_support::TempFolder folder;
  SynthesisRequest request = Request({"a", "i"});
  // Without a durations file the durations go into the utterance.
  Whole(*voice, Params("hmms.verbose true ; hmm_diag_file \"" + folder.path() + "/report.txt\" ;"),
        &request);
  HmmDiagsProto durations;
  ASSERT_TRUE(
      durations.ParseFromString(request.utterance->features().Get("hmm_state_durs").AsString()));
  ASSERT_EQ(durations.model_size(), 2);
  ASSERT_EQ(durations.model(1).state_size(), kStates);
  EXPECT_EQ(durations.model(1).state(0).num_frames(), kStateFrames / 2);
  EXPECT_TRUE(durations.model(1).state(0).voiced());
  // The report walks both models with the trees' answers for each state.
  std::string report;
  ASSERT_TRUE(tts::ReadFileToString(folder.path() + "/report.txt", &report));
  EXPECT_THAT(report, HasSubstr("number of HMMs        -> 2\n"));
  EXPECT_THAT(
      report,
      HasSubstr("2: " + request.utterance->specifications().head()->next()->GetString("hmm_label") +
                " \n            duration -> 30 \n"));
  EXPECT_THAT(report, HasSubstr("  F0\n    no\t- C-a\n"));

  // The same synthesis, the durations written to their file instead.
  SynthesisRequest quiet = Request({"a", "i"});
  Whole(*voice,
        Params("hmms.verbose true ; trace_durs_file \"" + folder.path() + "/durations.txt\" ;"),
        &quiet);
  EXPECT_FALSE(quiet.utterance->features().Contains("hmm_state_durs"));
  std::string lines;
  ASSERT_TRUE(tts::ReadFileToString(folder.path() + "/durations.txt", &lines));
  EXPECT_THAT(lines, HasSubstr(" 3  20 1  20 1  20 1\n"));
}

TEST(HmmSynthesisTest, ChunksEndWithoutSpeechToMake) {
  const auto voice = test_support::MakeTinyVoice(VoiceSpec());
  auto utterance = PhoneUtterance({"a"});
  EngineLogCapture log;
  // The vocoder off: nothing to hand out, and the stream ends.
  auto state =
      CreateSynthesisState(*voice, Params("hmms.no_vocoder true ;"), nullptr, utterance.get());
  ASSERT_NE(state, nullptr);
  int16_t buffer[80];
  EXPECT_EQ(SynthesizeChunk(state.get(), buffer, 80), 0);
  EXPECT_EQ(state->status, kStatusFinished);
  // A capacity of nothing fails the stream instead of writing past it.
  state = CreateSynthesisState(*voice, Params(), nullptr, utterance.get());
  EXPECT_EQ(SynthesizeChunk(state.get(), buffer, 0), 0);
  EXPECT_EQ(state->status, kStatusFailed);
  EXPECT_THAT(log.Take(), HasSubstr("Invalid chunk capacity: 0 samples"));
}

}  // namespace
}  // namespace speech::fenra::hmm
