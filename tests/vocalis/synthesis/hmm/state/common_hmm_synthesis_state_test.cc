#include "vocalis/synthesis/hmm/state/common_hmm_synthesis_state.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"

namespace speech::fenra::hmm {
namespace {

using ::testing::HasSubstr;

TEST(CommonHmmSynthesisStateTest, ChoosesTheExcitationByVoiceType) {
  TreeMap defaults;
  TreeMap embedded;
  ASSERT_TRUE(TreeMap::ParseDefinitions("hmms.excitation_type \"ap_embedded\" ;", &embedded));
  const struct {
    int voice_type;
    const TreeMap* configuration;
    const char* error;  // Null when it initializes.
    int kind;
  } cases[] = {
      {0, &defaults, nullptr, kMixedExcitationNone},
      {0, &embedded, "voice(0), excitation_voice(2)", 0},
      {1, &defaults, "Unknown mixed excitation type", 0},
      {4, &defaults, "Unknown mixed excitation type", 0},
      {11, &defaults, "Unknown mixed excitation type", 0},
      {5, &embedded, nullptr, kMixedExcitationBands},
      {8, &defaults, nullptr, kMixedExcitationBands},
  };
  EngineLogCapture log;
  for (const auto& c : cases) {
    HmmVoice voice(DensityStorage::kStandard);
    voice.SetHeader(c.voice_type, VoiceSignal{22050, 110, 0.5f, 0}, 0);
    CommonHmmSynthesisState state(&voice, c.configuration, nullptr);
    EXPECT_EQ(state.params.sample_rate, 22050);
    EXPECT_EQ(state.Initialize(), c.error == nullptr) << c.voice_type;
    if (c.error != nullptr) {
      EXPECT_THAT(log.Take(), HasSubstr(c.error));
      continue;
    }
    EXPECT_EQ(state.mixed_excitation_kind, c.kind);
    EXPECT_EQ(state.plain_mixed_excitation, c.kind == kMixedExcitationBands);
    EXPECT_EQ(state.f0_gtd, c.voice_type == 8);
    EXPECT_TRUE(state.voice_type_group);  // 0, 5 and 8 are all of the group.
    ASSERT_NE(state.models, nullptr);
    EXPECT_TRUE(state.models->models.empty());
  }
}

}  // namespace
}  // namespace speech::fenra::hmm
