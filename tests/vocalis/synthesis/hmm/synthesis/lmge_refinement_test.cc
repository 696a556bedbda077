#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/hmm_voice/tiny_hmm_voice.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/framework/file/simple_file_resource.h"
#include "vocalis/synthesis/dsp/ap_bands.h"
#include "vocalis/synthesis/hmm/synthesis/hmm_synthesis.h"

namespace speech::fenra::hmm {
namespace {

using ::testing::HasSubstr;

constexpr int kStates = 3;
constexpr int kStateFrames = 20;
constexpr float kShift = 0.2f;  // How far the natural c1 lies above the model's.
const std::vector<float> kCepstrum = {4.5f, 0.3f, -0.1f};

test_support::TinyVoiceSpec Spec() {
  ApBands bands(16000);
  EXPECT_TRUE(bands.Initialize());
  test_support::TinyVoiceSpec spec;
  spec.voice_type = 5;
  spec.phones = {
      {"a", 150, kCepstrum, kStateFrames, 1, std::vector<float>(bands.num_bands(), -20.0f)}};
  return spec;
}

// Static values, then zero deltas and accelerations, in every frame.
Track Natural(const std::vector<float>& statics, int frames) {
  Track track;
  const int dims = static_cast<int>(statics.size());
  track.Resize(frames, 3 * dims);
  for (int t = 0; t < frames; ++t) {
    for (int d = 0; d < 3 * dims; ++d) track.Value(t, d) = d < dims ? statics[d] : 0.0f;
  }
  return track;
}

TEST(LmgeRefinementTest, DensitiesMoveTowardsTheNaturalTracks) {
  const auto voice = test_support::MakeTinyVoice(Spec());
  ASSERT_NE(voice, nullptr);
  TreeMap params;
  ASSERT_TRUE(TreeMap::ParseDefinitions(
      "hybrid_type \"tamsel\" ; engine_sample_rate 16000 ; hmms.sils_duration 0 ; "
      "hmms.excitation_type \"ap_embedded\" ; hmms.save_gen_params true ; "
      "lmge.s_l 0.0 ; lmge.s_m 0.5 ; lmge.s_u 1.0 ; lmge.iterations 2 ; "
      "lmge.cepstral_warping \"time\" ; lmge.swop_frame_shift 80 ;",
      &params));
  const int frames = kStates * kStateFrames;
  std::vector<float> target = kCepstrum;
  target[1] += kShift;
  Track natural_spectrum = Natural(target, frames);
  Track natural_excitation =
      Natural(std::vector<float>(Spec().phones[0].aperiodicity.size(), -20.0f), frames);

  SynthesisRequest request;
  request.utterance = test_support::PhoneUtterance({"a"});
  TreeMap* lmge = request.utterance->features().GetOrCreateSubMap("lmge");
  lmge->SetVal("spectrum", Val::Pointer(&natural_spectrum));
  lmge->SetVal("me", Val::Pointer(&natural_excitation));
  request.utterance->specifications().head()->features().GetOrCreateSubMap("uf")->SetFloat(
      "val_duration", frames * 0.005f);
  const test_support::TempFolder folder;
  params.SetString("lmge_diag_file", folder.path() + "/lmge.txt");
  EngineLogCapture log;
  ASSERT_TRUE(GenerateAudio(*voice, params, nullptr, &request)) << log.Take();
  // Per dimension the mean error of the iterations so far: c1's starts below 0 (the model lies
  // under the natural track), and the second iteration, which finds it closer, brings the mean
  // of the two towards 0.
  std::string diagnostics;
  ASSERT_TRUE(tts::ReadFileToString(folder.path() + "/lmge.txt", &diagnostics));
  const size_t row = diagnostics.find("(k = 1) ");
  ASSERT_NE(row, std::string::npos) << diagnostics;
  float first, second;
  ASSERT_EQ(std::sscanf(diagnostics.c_str() + row, "(k = 1) %e %e", &first, &second), 2);
  EXPECT_LT(first, 0);
  EXPECT_GT(second, first);
  EXPECT_LT(second, first / 2);
  const auto* spectrum =
      static_cast<const Track*>(request.utterance->features().Get("p_mcp").AsPointer());
  // The whole unit counts fully but for its ends, so c1 lands close to the natural value.
  EXPECT_NEAR(spectrum->Value(frames / 2, 1), target[1], 0.03f);
  EXPECT_NEAR(spectrum->Value(frames / 2, 0), kCepstrum[0], 1e-3f);

  // The plain pulses read no aperiodicities, which are then not generated: the spectrum alone is
  // refined.
  params.GetOrCreateSubMap("hmms")->Erase("excitation_type");
  ASSERT_TRUE(GenerateAudio(*voice, params, nullptr, &request)) << log.Take();
  spectrum = static_cast<const Track*>(request.utterance->features().Get("p_mcp").AsPointer());
  EXPECT_NEAR(spectrum->Value(frames / 2, 1), target[1], 0.03f);
  // Without natural tracks aligned, there is nothing to refine against.
  params.GetOrCreateSubMap("lmge")->Erase("cepstral_warping");
  EXPECT_FALSE(GenerateAudio(*voice, params, nullptr, &request));
  EXPECT_THAT(log.Take(), HasSubstr("Failed to initialise LMGE"));
  // An "lmge" of the params or of the utterance that is not a map is refused.
  TreeMap& features = request.utterance->features();
  for (TreeMap* holder : {&params, &features}) {
    TreeMap kept = *holder->Get("lmge").AsMap();
    holder->SetInt("lmge", 1);
    EXPECT_FALSE(GenerateAudio(*voice, params, nullptr, &request));
    EXPECT_THAT(log.Take(), HasSubstr("Tried to access atomic value as a feature: \"lmge\""));
    holder->SetVal("lmge", Val(std::move(kept)));
  }

  // Each setting or natural track that the refinement needs ends the process when it is missing.
  // The statements run in the death test's child, which alone sees what they erase.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    TreeMap* map;
    const char* key;
  } kMissing[] = {{params.GetOrCreateSubMap("lmge"), "s_l"},
                  {params.GetOrCreateSubMap("lmge"), "s_u"},
                  {params.GetOrCreateSubMap("lmge"), "swop_frame_shift"},
                  {&params, "engine_sample_rate"},
                  {&features, "lmge"},
                  {features.GetOrCreateSubMap("lmge"), "spectrum"},
                  {features.GetOrCreateSubMap("lmge"), "me"}};
  for (const auto& missing : kMissing) {
    EXPECT_DEATH(LoggingToStderr([&] {
                   missing.map->Erase(missing.key);
                   GenerateAudio(*voice, params, nullptr, &request);
                 }),
                 "Feature '" + std::string(missing.key) + "' not defined!");
  }
  params.Erase("lmge");
  EXPECT_FALSE(GenerateAudio(*voice, params, nullptr, &request));
  EXPECT_THAT(log.Take(), HasSubstr("Feature 'lmge' not found"));
}

}  // namespace
}  // namespace speech::fenra::hmm
