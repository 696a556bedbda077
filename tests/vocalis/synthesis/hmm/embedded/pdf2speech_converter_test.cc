#include "vocalis/synthesis/hmm/embedded/pdf2speech_converter.h"

#include <cmath>

#include <gmock/gmock.h>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/hmm_voice/tiny_hmm_voice.h"
#include "vocalis/synthesis/hmm/embedded/embedded_support.h"
#include "vocalis/synthesis/hmm/embedded/embedded_synthesis.h"

namespace speech::fenra::hmm {
namespace {

using test_support::OpenBytes;
using test_support::PhoneUtterance;

const HmmVoice& SampleVoice() {
  static const HmmVoice* voice = HmmVoice::Read(*OpenBytes(samples::HmmVoiceFile())).release();
  return *voice;
}

int VoicedFrames(const EmbeddedWorkspace& workspace) {
  int count = 0;
  for (int f = 0; f < workspace.num_frames(); ++f) count += workspace.voiced.Get(f);
  return count;
}

// Runs the conversion again after the models were changed.
void Reconvert(EmbeddedHmmSynthesisState* state, HmmVoiceModification* modification = nullptr) {
  state->workspace->buffers_allocated = false;
  ASSERT_TRUE(Pdf2SpeechConverter::Convert(state, modification));
}

TEST(Pdf2SpeechConverterTest, FillsOneDensityPerFrameAndPerVoicedFrame) {
  auto utterance = PhoneUtterance({"sil", "aa", "sil"});
  auto state = CreateEmbeddedSynthesisState(SampleVoice(), TreeMap(), nullptr, utterance.get());
  ASSERT_NE(state, nullptr);
  const EmbeddedWorkspace& workspace = *state->workspace;
  ASSERT_EQ(workspace.num_frames(), 100);
  EXPECT_EQ(VoicedFrames(workspace), 20);  // The vowel only.
  EXPECT_FALSE(workspace.voiced.Get(39));
  EXPECT_TRUE(workspace.voiced.Get(40));
  ASSERT_EQ(workspace.log_f0.pdfs.size(), 20u);
  // The F0 stream is as wide as the voice's F0 densities.
  EXPECT_EQ(workspace.log_f0.vector_length(),
            SampleVoice().pools().stream(kModelLogF0)->dimension());
  EXPECT_FALSE(workspace.uses_excitation);
  EXPECT_EQ(workspace.samples.size(), 80u);

  // The utterance's first and last states leave the spectrum's dynamics free.
  const int statics = samples::kHmmVoiceCepstralOrder + 1;
  for (int f : {0, 99}) {
    const FramePdf frame = workspace.spectrum.Entry(f);
    EXPECT_GT(frame[0].second, 0) << f;
    EXPECT_EQ(frame[statics].second, 0) << f;
    EXPECT_EQ(frame[2 * statics + 1].second, 0) << f;
  }
  EXPECT_GT(workspace.spectrum.Entry(50)[statics].second, 0);

  // F0 deltas next to an unvoiced frame are free; the static value keeps its precision.
  const FramePdf& onset = workspace.log_f0.pdfs[0];
  EXPECT_GT(onset[0].second, 0);
  EXPECT_EQ(onset[1].second, 0);
  EXPECT_EQ(onset[2].second, 0);
  EXPECT_GT(workspace.log_f0.pdfs[10][1].second, 0);
  EXPECT_EQ(workspace.log_f0.pdfs.back()[1].second, 0);
}

TEST(Pdf2SpeechConverterTest, AFlexibleVoiceVoicesByWeightAPackedOneByFlag) {
  auto utterance = PhoneUtterance({"sil", "aa", "sil"});
  auto state = CreateEmbeddedSynthesisState(SampleVoice(), TreeMap(), nullptr, utterance.get());
  ASSERT_NE(state, nullptr);
  ModelState& first = state->models->models[1]->state(0);  // 3 frames.
  for (const auto& [weight, voiced] : {std::pair{0.5f, false}, std::pair{0.51f, true}}) {
    first.voiced_weight = weight;
    Reconvert(state.get());
    EXPECT_EQ(VoicedFrames(*state->workspace), voiced ? 20 : 17) << weight;
  }

  HmmVoice binary(DensityStorage::kBinary);
  ASSERT_TRUE(binary.ConvertFrom(SampleVoice()));
  auto packed = CreateEmbeddedSynthesisState(binary, TreeMap(), nullptr, utterance.get());
  ASSERT_NE(packed, nullptr);
  packed->models->models[1]->state(0).voiced_weight = 0;  // Not consulted.
  Reconvert(packed.get());
  EXPECT_EQ(VoicedFrames(*packed->workspace), 20);
}

// The conversion ends with the markup's F0 scaling, so that its caller reports a failure of either
// as a parameter generator that could not be set up.
TEST(Pdf2SpeechConverterTest, EndsWithTheMarkupsF0Scaling) {
  constexpr float kFactor = 1.5f;
  auto utterance = PhoneUtterance({"sil", "aa", "sil"});
  LinguisticItem* token = utterance->specifications().ItemAt(1);
  for (int i = 0; i < 4; ++i) token = token->parent();
  token->features()
      .GetOrCreateSubMap("voicemod")
      ->GetOrCreateSubMap("word")
      ->SetVal("f0", Val(std::vector<float>{kFactor}));
  auto state = CreateEmbeddedSynthesisState(SampleVoice(), TreeMap(), nullptr, utterance.get());
  ASSERT_NE(state, nullptr);
  const std::vector<FramePdf> scaled = state->workspace->log_f0.pdfs;
  Reconvert(state.get());
  const std::vector<FramePdf>& plain = state->workspace->log_f0.pdfs;
  ASSERT_EQ(scaled.size(), 20u);
  ASSERT_EQ(plain.size(), scaled.size());
  for (size_t v = 0; v < plain.size(); ++v) {
    EXPECT_NEAR(scaled[v][0].first - plain[v][0].first, std::log(kFactor), 1e-5) << v;
    EXPECT_EQ(scaled[v][1], plain[v][1]) << v;  // Deltas and precisions stay.
  }

  HmmVoiceModification modification(utterance.get(), &state->params, state->models.get());
  ASSERT_TRUE(modification.Initialize());
  Reconvert(state.get(), &modification);
  EXPECT_EQ(state->workspace->log_f0.pdfs, scaled);
}

// With global variance on, each stream's trajectory statistics are the mean and population
// variance of its static means over the frames it emits: every frame for the spectrum, the voiced
// frames alone for log F0.
TEST(Pdf2SpeechConverterTest, GlobalVarianceTakesTheStatisticsOfTheStaticMeans) {
  test_support::TinyVoiceSpec spec;
  spec.with_gv = true;
  spec.phones = {{"sil", 0, {1.0f, 0.25f}, 4}, {"a", 120, {3.0f, -0.5f}, 6}};
  const auto voice = test_support::MakeTinyVoice(spec);
  ASSERT_NE(voice, nullptr);
  for (const bool use_gv : {true, false}) {
    SCOPED_TRACE(use_gv);
    TreeMap configuration;
    configuration.GetOrCreateSubMap("hmms")->SetBool("use_gv", use_gv);
    auto utterance = PhoneUtterance({"sil", "a", "sil"});
    auto state = CreateEmbeddedSynthesisState(*voice, configuration, nullptr, utterance.get());
    ASSERT_NE(state, nullptr);
    EmbeddedWorkspace& workspace = *state->workspace;
    EXPECT_EQ(workspace.spectrum.use_gv, use_gv);
    EXPECT_EQ(workspace.log_f0.use_gv, use_gv);
    if (!use_gv) continue;

    const double vowel = state->models->models[1]->total_duration();
    const double frames = workspace.num_frames();
    const double silence = frames - vowel;
    ASSERT_GT(vowel, 0);
    ASSERT_GT(silence, 0);
    const auto& spectrum_stats = workspace.spectrum.generator().trajectory_stats;
    ASSERT_EQ(spectrum_stats.size(), 2u);
    for (int c = 0; c < 2; ++c) {
      const double quiet = spec.phones[0].cepstrum[c];
      const double loud = spec.phones[1].cepstrum[c];
      const double mean = (silence * quiet + vowel * loud) / frames;
      const double variance =
          (silence * (quiet - mean) * (quiet - mean) + vowel * (loud - mean) * (loud - mean)) /
          frames;
      EXPECT_NEAR(spectrum_stats[c].first, mean, 1e-5) << c;
      EXPECT_NEAR(spectrum_stats[c].second, variance, 1e-5) << c;
    }
    EXPECT_EQ(workspace.spectrum.gv_mask.size(), static_cast<uint32_t>(frames));
    EXPECT_FALSE(workspace.spectrum.gv_on_dimension0);

    const auto& f0_stats = workspace.log_f0.generator().trajectory_stats;
    ASSERT_EQ(f0_stats.size(), 1u);
    EXPECT_NEAR(f0_stats[0].first, std::log(120.0), 1e-5);
    EXPECT_NEAR(f0_stats[0].second, 0, 1e-6);
    EXPECT_EQ(workspace.log_f0.gv_mask.size(), static_cast<uint32_t>(vowel));
    EXPECT_TRUE(workspace.log_f0.gv_on_dimension0);
  }
}

TEST(EmbeddedSupportTest, ColumnStatisticsReadTheFirstRowsOfATrack) {
  Track track;
  track.Resize(4, 3);
  const float rows[4][3] = {{1, 5, 2}, {3, 5, 4}, {8, 5, 6}, {99, 99, 99}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) *TrackElement(&track, r, c) = rows[r][c];
  }
  EXPECT_EQ(track.Value(2, 1), 5);
  std::vector<std::pair<float, float>> stats = {{7, 7}};
  ColumnMeanVariance(track, 2, 3, &stats);
  ASSERT_EQ(stats.size(), 2u);
  EXPECT_FLOAT_EQ(stats[0].first, 4);
  EXPECT_FLOAT_EQ(stats[0].second, 26.0f / 3);  // (9 + 1 + 16) / 3
  EXPECT_EQ(stats[1], std::make_pair(5.0f, 0.0f));
  ColumnMeanVariance(track, 1, 0, &stats);
  EXPECT_EQ(stats, (std::vector<std::pair<float, float>>{{0, 0}}));

  BitVector bits(40, false);
  BitRef bit(33, &bits);
  bit.Set(true);
  EXPECT_TRUE(bit.Get());
  EXPECT_EQ(bits.word(1), 2u);
  bit.Set(false);
  EXPECT_FALSE(bits.Get(33));
}

TEST(Pdf2SpeechConverterTest, AnUnvoicedUtteranceHasNoF0Densities) {
  auto state = CreateEmbeddedSynthesisState(SampleVoice(), TreeMap(), nullptr,
                                            PhoneUtterance({"sil", "s", "sil"}).get());
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->workspace->log_f0.pdfs.empty());
  int16_t block[1024];
  while (state->status != kStatusFinished && state->status != kStatusFailed) {
    GetAudio(block, 1024, state.get());
  }
  EXPECT_EQ(state->status, kStatusFinished);
}

}  // namespace
}  // namespace speech::fenra::hmm
