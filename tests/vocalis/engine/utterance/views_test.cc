#include <cmath>
#include <utility>

#include "tests/support/messages/messages.h"
#include "vocalis/engine/utterance/acoustic_frame_helper.h"
#include "vocalis/engine/utterance/advanced_voice_mod_helper.h"
#include "vocalis/engine/utterance/specification_helper.h"
#include "vocalis/engine/utterance/word_pause_helper.h"

namespace speech::tts {
namespace {

using test_support::EqualsText;
using test_support::FromText;

TEST(SpecificationHelper, EachTypeHasItsOwnList) {
  const std::string kRecords[] = {"unit_selection_data", "parametric_synthesis_data",
                                  "suprasegmental_syllable_data"};
  for (int number = 0; number < 3; ++number) {
    const auto type = static_cast<Specification::Type>(number);
    Utterance utterance;
    EXPECT_TRUE(SpecificationHelper(utterance, type).Empty());
    EXPECT_THAT(utterance, EqualsText(""));

    SpecificationHelper helper(&utterance, type);
    helper.Append();
    helper.Append();
    EXPECT_THAT(utterance, EqualsText(kRecords[number] + R"({ input {
        target_spec { links { own_index: 0 } } target_spec { links { own_index: 1 } } } })"));
    EXPECT_EQ(SpecificationHelper(utterance, type).Size(), 2);
  }
  Utterance utterance;
  // Writing names the type; reading gives the bare text.
  EXPECT_DEATH(SpecificationHelper(&utterance, Specification::NONE), "type not supported: -1");
  EXPECT_DEATH(SpecificationHelper(std::as_const(utterance), Specification::NONE),
               "Specification type not supported\n");
}

TEST(SpecificationHelper, FindsAPhonemesSpecification) {
  auto utterance = FromText<Utterance>(R"(linguistic {
    phonemes { links { own_index: 0 } } phonemes { links { own_index: 1 first_child: 0 } } })");
  SpecificationHelper helper(&utterance, Specification::UNIT_SELECTION);
  const Specification* only = helper.Append();
  EXPECT_EQ(helper.GetMutableForPhoneme(utterance.linguistic().phonemes(1)), only);
  EXPECT_EQ(helper.GetMutableForPhoneme(utterance.linguistic().phonemes(0)), nullptr);
}

TEST(SpecificationHelper, AKnownDomainRulesOneMethodOut) {
  const auto methods = [](const std::string& fields) {
    const auto utterance = FromText<Utterance>("statistical_concatenative_data {" + fields + "}");
    return std::pair(RequiresParametricSynthesis(utterance), RequiresUnitSelection(utterance));
  };
  EXPECT_EQ(methods(""), std::pair(true, true));
  EXPECT_EQ(methods("in_domain: true"), std::pair(false, true));
  EXPECT_EQ(methods("in_domain: false"), std::pair(true, false));
}

TEST(AcousticFrameHelper, AppendsLinkedFramesToOneOutput) {
  auto utterance = FromText<Utterance>("parametric_synthesis_data { output {} output {} }");
  AcousticFrameHelper helper(&utterance, 1);
  helper.AppendFrame();
  helper.AppendFrame(7);
  helper.GetMutableVocoderParam(1)->set_voiced(true);
  EXPECT_FALSE(AcousticFrameHelper(utterance, 1).GetVocoderParam(0).voiced());
  EXPECT_THAT(utterance.parametric_synthesis_data(), EqualsText(R"(output {} output {
    frame { links { own_index: 0 } }
    frame { links { own_index: 1 parent: 7 } vocoder_param { voiced: true } } })"));
  EXPECT_DEATH(AcousticFrameHelper(utterance, 2), "output_index 2 out of range");
}

TEST(AdvancedVoiceModHelper, EachWordGetsItsOwnShare) {
  auto utterance = FromText<Utterance>(R"(
    sentence {
      say { voicemod { dur_scale: 1.2 advanced { word_index: 0 } advanced { span_id: 4 } } }
      say { voicemod { advanced { word_index: 5 } } }
    }
    linguistic {
      tokens { links { parent: 0 } } tokens { links { parent: 1 } } tokens { links { parent: 2 } }
      words { links { parent: 0 } } words { links { parent: 0 } } words { links { parent: 1 } }
      words { links { parent: 2 } } words {}
    })");
  EXPECT_TRUE(AdvancedVoiceModHelper::DispatchVoiceModToWords(&utterance));
  const auto& words = utterance.linguistic().words();
  EXPECT_THAT(words[0].voice_mod(),
              EqualsText("dur_scale: 1.2 advanced { word_index: 0 } advanced { span_id: 4 }"));
  EXPECT_THAT(words[1].voice_mod(), EqualsText("dur_scale: 1.2 advanced { span_id: 4 }"));
  for (int i = 2; i < 5; ++i) EXPECT_FALSE(words[i].has_voice_mod());
}

TEST(WordPauseHelper, SetsAndScalesPauses) {
  auto utterance = FromText<Utterance>(
      "linguistic { words {} words { voice_mod { dur_scale: 2 } } words { pause_length: 0.3 } }");
  WordPauseHelper helper(&utterance, /*apply_voice_mod=*/true);
  helper.SetBoundaryPauses(0.2f, 0.5f, /*overwrite=*/false);
  EXPECT_EQ(helper.GetScaledPauseLength(9, 2), 0.3f);
  helper.SetBoundaryPauses(0, 0.5f, /*overwrite=*/true);
  EXPECT_EQ(helper.GetScaledPauseLength(9, 0), 0.2f);
  EXPECT_EQ(helper.GetScaledPauseLength(9, 2), 0.5f);

  EXPECT_EQ(helper.GetScaledPauseLength(0.1f, 1), 0.2f);
  EXPECT_EQ(WordPauseHelper(&utterance, false).GetScaledPauseLength(0.1f, 1), 0.1f);
  float length = 0;
  EXPECT_FALSE(helper.GetPauseLength(1, &length));
  EXPECT_TRUE(std::isnan(length));
}

}  // namespace
}  // namespace speech::tts
