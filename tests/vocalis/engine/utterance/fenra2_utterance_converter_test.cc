#include "vocalis/engine/utterance/fenra2_utterance_converter.h"

#include "platform/android/host_log.h"
#include "tests/support/messages/messages.h"

namespace speech::tts {
namespace {

using fenra::UtteranceP;
using test_support::EqualsText;
using test_support::FromText;

// One utterance in both forms, with every field that is converted by hand. The analysers'
// feature lists of a syntax are named differently in the two forms.
constexpr char kEngineForm[] = R"(
  id: 18446744073709551615 filename: "f" voice_params { speaker: "x" }
  sentence { say { text: "né" } }
  linguistic {
    tokens { links { own_index: 0 parent: 0 first_child: 2 } name: "né" type: WORD
             cardinal { integer: "3" } syntax { mirelo_analyzer_features: "к~~POS=PREP" } }
    words { links { own_index: 0 } id: "sil" pause_length: 0.1 }
    words { links { own_index: 1 parent: 0 first_child: 0 last_child: 1 }
            syntax { tag: "N" mirelo_analyzer_features: ["c", "a", "b"]
                     dovan_analyzer_features: "d" } }
    syllables { links { own_index: 0 parent: 1 } stress: SECONDARY tone: HIGH_TONE }
    syllables { links { own_index: 1 } name: "bare" contour_start: HIGH }
    phonemes { links { own_index: 0 } name: "e" vowel: true aligner_stats {
      abs_z_duration: 1 z_score: 2 phone_score: 3 cut_time: 4 score: 5 } }
    phonemes { links { own_index: 1 } aligner_stats {} }
  }
  parametric_synthesis_data { input {
    target_spec { links { own_index: 0 parent: 1 first_child: 2 last_child: 3 } name: "n"
                  model_name: "m" supra_segmental_model_name: "s" durations: [1, 2]
                  feature_data { int_features: 4 }
                  voice_building { timing { start_seconds: 1 mid_seconds: 2 end_seconds: 3 } } }
    target_spec { links { own_index: 1 } }
  } }
  external_utterance_vectors {}
  diagnostics { performance_info { length: 8 } })";

constexpr char kFenra2Form[] = R"(
  id: -1 filename: "f" speaker_name: "x"
  input { say { text: "né" } }
  tokens { parent: 0 first_daughter: 2 name: "né" type: WORD cardinal { integer: "3" }
           syntax { brennet_analyzer_features: "к~~POS=PREP" } }
  words { id: "sil" pause_length: 0.1 }
  words { parent: 0 first_daughter: 0 last_daughter: 1
          syntax { tag: "N" brennet_analyzer_features: ["c", "a", "b"]
                   domsk_analyzer_features: "d" } }
  syllables { parent: 1 stress: 2 tone: 1 }
  syllables { name: "bare" contour_start: HIGH }
  phonemes { name: "e" vowel: true stats { abszdur: 1 zscore: 2 phon_score: 3 cut: 4 score: 5 } }
  phonemes { stats {} }
  specifications { parent: 1 first_daughter: 2 last_daughter: 3 name: "n" model_name: "m"
                   supra_segmental_model_name: "s" durations: [1, 2] f { int_features: 4 }
                   start: 1 mid: 2 end: 3 }
  specifications {}
  external_utterance_vectors {}
  [speech.tts.DiagnosticsWrapper.id] { diagnostics { performance_info { length: 8 } } })";

TEST(Fenra2Converter, CarriesEveryFieldThereAndBack) {
  constexpr auto kType = Specification::PARAMETRIC_SYNTHESIS;
  const auto there = ConvertToFenra2Utterance(FromText<Utterance>(kEngineForm), kType);
  ASSERT_THAT(there, testing::Pointee(EqualsText(kFenra2Form)));
  EXPECT_THAT(ConvertFromFenra2Utterance(*there, kType), testing::Pointee(EqualsText(kEngineForm)));
  EXPECT_FALSE(
      ConvertFromFenra2Utterance(*there, Specification::NONE)->has_parametric_synthesis_data());
}

TEST(Fenra2Converter, CreatesOnlyTheSentenceOfAnEmptyUtterance) {
  auto target = FromText<Utterance>("filename: 'old'");
  EXPECT_TRUE(ConvertFromFenra2Utterance(UtteranceP(), &target, Specification::UNIT_SELECTION));
  EXPECT_THAT(target, EqualsText("sentence {}"));

  const host::LogCapture log;
  EXPECT_THAT(ConvertToFenra2Utterance(Utterance(), Specification::UNIT_SELECTION),
              testing::Pointee(EqualsText("input {}")));
  EXPECT_TRUE(log.Contains("Unit selection specification doesn't exist"));
}

TEST(Fenra2Converter, RefusesWhatTheEngineFormCannotHold) {
  const char* const kCases[][2] = {
      {"tokens { homograph: 'a' }", "condition failed: token->homograph_size() (1) == 0 (0)."},
      {"tokens { semiotic_class: 'a' }",
       "Error: !((ConvertFromFenra2<fenra::Token, Token>( token, CleanupFenra2Token, "
       "helper.AppendTokenWithoutLinks())))"},
      {"words { prohibits_head: true }", "Error: !(parser.ParseFromString(item_as_text, target))"},
      {"syllables { stress: 9 }",
       "Unknown stress value encountered while converting to new utterance: stress: 9"},
      {"syllables { tone: 2 }", "Unknown tone value"},
  };
  for (const auto& [text, line] : kCases) {
    const host::LogCapture log;
    EXPECT_EQ(ConvertFromFenra2Utterance(FromText<UtteranceP>(text), Specification::NONE), nullptr);
    EXPECT_TRUE(log.Contains(line)) << line;
  }

  Utterance partial;
  const auto source = FromText<UtteranceP>("words { id: 'a' } words { prohibits_head: true }");
  EXPECT_FALSE(ConvertFromFenra2Utterance(source, &partial, Specification::NONE));
  EXPECT_THAT(partial.linguistic(), EqualsText("words { links { own_index: 0 } id: 'a' }"
                                               "words { links { own_index: 1 } }"));
}

TEST(Fenra2Converter, RefusesWhatTheFenra2FormCannotHold) {
  for (const std::string item : {"words { precedes_pause: true }", "phonemes { first_frame: 1 }"}) {
    const auto source = FromText<Utterance>("linguistic {" + item + "}");
    EXPECT_EQ(ConvertToFenra2Utterance(source, Specification::NONE), nullptr);
  }
}

}  // namespace
}  // namespace speech::tts
