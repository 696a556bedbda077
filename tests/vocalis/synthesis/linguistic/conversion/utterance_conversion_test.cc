#include "vocalis/synthesis/linguistic/conversion/utterance_conversion.h"

#include <gmock/gmock.h>
#include <google/protobuf/text_format.h>

#include <sstream>

#include "platform/android/host_log.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/lexicon/small_language.h"
#include "vocalis/synthesis/linguistic/conversion/voicemod_conversion.h"

namespace speech::fenra {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

UtteranceP Message(const std::string& text) {
  UtteranceP message;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message)) << text;
  return message;
}

std::vector<std::string> Strings(const LinguisticStream& stream, const char* key) {
  std::vector<std::string> values;
  for (const LinguisticItem* item = stream.head(); item; item = item->next()) {
    values.push_back(item->GetString(key));
  }
  return values;
}

const std::vector<float>& FloatList(const TreeMap& map, const std::string& path) {
  return map.FindAtPath(path)->AsFloatList();
}

// "pata" (two syllables, the second stressed), "it" (its syllable's stress unset and its tone -1),
// an unknown word, and a pause. The language's locale is xx-YY.
constexpr char kWords[] = R"(
filename: "u1"
tokens { start_index: 0 end_index: 4 } tokens { start_index: 5 end_index: 7 }
words { parent: 0 first_daughter: 0 last_daughter: 1 id: "pata" variant: "xx-YY.b" spelling: "pata" }
words { parent: 1 first_daughter: 2 last_daughter: 2 id: "it" variant: "zz.a" spelling: "it" }
words { parent: 7 type: EXL spelling: "zq" }
words { parent: 1 first_daughter: 3 last_daughter: 3 id: "sil" pause_length: 0.3 }
syllables { first_daughter: 0 last_daughter: 1 stress: 0 }
syllables { first_daughter: 2 last_daughter: 3 stress: 1 }
syllables { first_daughter: 4 last_daughter: 5 tone: -1 }
syllables { first_daughter: 6 last_daughter: 6 }
phonemes { name: "p" first_daughter: 0 last_daughter: 0 } phonemes { name: "a" }
phonemes { name: "t" } phonemes { name: "a" first_daughter: 1 last_daughter: 1 }
phonemes { name: "i" } phonemes { name: "t" } phonemes { name: "sil" }
specifications { parent: 0 name: "p" model_name: "m0" }
specifications { parent: 3 name: "a" }
)";

class UtteranceConversionTest : public testing::Test {
 protected:
  EngineLogCapture log_;
};

TEST_F(UtteranceConversionTest, SpellsOutThePronunciationOfEachWord) {
  LinguisticUtterance utterance;
  ASSERT_TRUE(ConvertUtteranceWithProns(Message(kWords), test_support::SmallPhonology(), true,
                                        false, false, &utterance));
  EXPECT_EQ(utterance.name(), "u1");
  EXPECT_TRUE(utterance.features().Contains("morwick_prons"));
  EXPECT_THAT(Strings(utterance.words(), "name"), ElementsAre("pata", "it", "EXL", "sil"));
  EXPECT_THAT(Strings(utterance.words(), "pron"), ElementsAre("p a0 . t a1 ", "i0 t ", "", "sil "));
  // The variant loses the locale in front; one without it is empty.
  EXPECT_THAT(Strings(utterance.words(), "variant"), ElementsAre("b", "", "", ""));
  EXPECT_FALSE(utterance.words().ItemAt(1)->Find("variant") == nullptr);
  EXPECT_THAT(Strings(utterance.tokens(), "type"), ElementsAre("WORD", "WORD", "EXL", "PUNCT"));
  EXPECT_EQ(utterance.tokens().ItemAt(1)->Find("start_char")->AsInt(), 5);
  EXPECT_FALSE(utterance.tokens().ItemAt(2)->Has("start_char"));
  EXPECT_THAT(log_.Take(), HasSubstr("Malformed input: word #2 (zq) has invalid parent 7 "
                                     "(tokens size = 2)"));
  EXPECT_FLOAT_EQ(utterance.words().tail()->GetFloat("pause"), 0.3f);
  EXPECT_TRUE(utterance.tokens().tail()->Find("phrase_break")->AsBool());
  EXPECT_TRUE(utterance.Validate());
}

TEST_F(UtteranceConversionTest, BuildsTheLowerLevelsOnRequest) {
  LinguisticUtterance utterance;
  ASSERT_TRUE(ConvertUtteranceWithProns(Message(kWords), test_support::SmallPhonology(), false,
                                        true, false, &utterance));
  EXPECT_FALSE(utterance.features().Contains("morwick_prons"));
  EXPECT_EQ(utterance.syllables().Length(), 4);
  EXPECT_EQ(utterance.phonemes().Length(), 7);
  EXPECT_THAT(Strings(utterance.specifications(), "name"), ElementsAre("p", "a"));
  EXPECT_THAT(Strings(utterance.specifications(), "hmm_label"), ElementsAre("m0", ""));
  EXPECT_EQ(utterance.specifications().tail()->parent(), utterance.phonemes().ItemAt(3));
}

TEST_F(UtteranceConversionTest, GivesTheFirstPhonemeOfADiphoneVoiceNoUnit) {
  LinguisticUtterance utterance;
  ASSERT_TRUE(ConvertUtterance(true, Message(kWords), false, &utterance));
  const LinguisticStream& phonemes = utterance.phonemes();
  EXPECT_EQ(phonemes.ItemAt(0)->first_daughter(), nullptr);
  EXPECT_NE(phonemes.ItemAt(2)->first_daughter(), nullptr);  // The second syllable's first.
  EXPECT_EQ(utterance.specifications().Length(), 6);
  EXPECT_THAT(Strings(utterance.syllables(), "stress"), ElementsAre("0", "1", "0", "sil"));
  // The message's two specifications name the first two units.
  EXPECT_THAT(Strings(utterance.specifications(), "name"), ElementsAre("p", "a", "", "", "", ""));
  const TreeMap& features = *utterance.specifications().head()->Find("mf")->AsMap();
  EXPECT_EQ(features.Find("left+segment+prev+name")->AsString(), "sil");
  EXPECT_EQ(features.Find("right+segment+next+name")->AsString(), "a");
  EXPECT_EQ(features.Find("hmm_label")->AsString(), "m0");
  const LinguisticItem& pause = *phonemes.tail();
  EXPECT_FLOAT_EQ(pause.Find("voicemod_command")->AsMap()->Find("pause")->AsFloat(), 0.3f);
  // The unknown word has no syllables, which leaves a gap between its neighbours' runs.
  EXPECT_FALSE(utterance.Validate());
}

TEST_F(UtteranceConversionTest, TreatsMissingAndBrokenLinksAsAbsent) {
  // A word without daughters, and specifications whose phonemes do not exist.
  const UtteranceP message = Message(R"(
      words { id: "a" } words { id: "b" first_daughter: 0 last_daughter: 0 }
      syllables { first_daughter: 0 last_daughter: 9 } phonemes { name: "x" }
      specifications { name: "u" } specifications { parent: 5 name: "v" }
      specifications { parent: 0 name: "w" })");
  LinguisticUtterance utterance;
  ASSERT_TRUE(ConvertUtterance(false, message, false, &utterance));
  EXPECT_EQ(utterance.words().head()->first_daughter(), nullptr);
  EXPECT_EQ(utterance.syllables().head()->parent(), utterance.words().tail());
  EXPECT_EQ(utterance.phonemes().Length(), 1);

  TreeMap features;
  SetDiphoneContextNames(message, 0, &features);
  EXPECT_EQ(features.Find("right+segment+next+name")->AsString(), "sil");
  SetDiphoneContextNames(message, 1, &features);
  EXPECT_EQ(features.Find("right+segment+next+name")->AsString(), "x");
  EXPECT_EQ(features.Find("left+segment+prev+name")->AsString(), "sil");
}

// One word with this voice modification.
UtteranceP Modified(const std::string& voice_mod) {
  return Message("words { id: \"a\" voice_mod { " + voice_mod + " } }");
}

TEST_F(UtteranceConversionTest, TurnsScalesIntoTheWordsVoicemod) {
  LinguisticUtterance utterance;
  ASSERT_TRUE(ConvertUtterance(false, Modified("f0_scale: 1.5"), true, &utterance));
  const TreeMap& word = *utterance.words().head()->Find("voicemod")->AsMap();
  EXPECT_THAT(FloatList(word, "word.f0"), ElementsAre(1.5f));
  EXPECT_FALSE(word.ContainsPath("word.dur"));
  EXPECT_EQ(utterance.tokens().head()->Find("voicemod")->AsMap()->ToString(), word.ToString());
}

TEST_F(UtteranceConversionTest, StoresAdvancedModificationsByUnitAndTransform) {
  const char kAdvanced[] = R"(dur_scale: 2
      advanced { word_index: 0 item: WORD factor: F0 operator_params { time: 0 value: 1.2 } }
      advanced { word_index: 0 item: PHONEME item_index: 1 transform: RANDOM_OPERATOR
                 factor: JITTER operator_params { time: 0.5 value: 2 } }
      advanced { word_index: 0 item: SYLLABLE item_index: 0 interval: SPAN_START span_id: 3
                 transform: MEAN factor: F0 mean_params { mean: 120 deviation: 10 } }
      advanced { word_index: 0 item: PHRASE interval: SPAN_END span_id: 3 factor: POWER }
      advanced { word_index: 0 transform: PIECEWISE_LINEAR factor: F0
                 piecewise_params { sample { time: 0 value: 100 } deviation: 5
                                    time_addressing: PHONEME_INDEX } }
      advanced { word_index: 1 factor: DURATION operator_params { time: 0 value: 9 } })";
  LinguisticUtterance utterance;
  ASSERT_TRUE(ConvertUtterance(false, Modified(kAdvanced), true, &utterance));
  const TreeMap& voicemod = *utterance.words().head()->Find("voicemod")->AsMap();
  EXPECT_THAT(FloatList(voicemod, "word.f0"), ElementsAre(0, 1.2f));
  EXPECT_THAT(FloatList(voicemod, "word.dur"), ElementsAre(2));
  EXPECT_THAT(FloatList(voicemod, "phoneme.1.random_jitter"), ElementsAre(0.5f, 2));
  EXPECT_THAT(FloatList(voicemod, "syllable.0.span_3.model_f0_mean"), ElementsAre(120, 10));
  EXPECT_THAT(FloatList(voicemod, "phrase.span_3.end"), ElementsAre(0));
  EXPECT_THAT(FloatList(voicemod, "word.model_f0_piecewiselinearWithPhonemeAddressing"),
              ElementsAre(0, 100, 5));

  // Not allowed, they change nothing and cannot fail.
  LinguisticUtterance plain;
  ASSERT_TRUE(ConvertUtterance(false, Modified(kAdvanced), false, &plain));
  EXPECT_EQ(plain.words().head()->Find("voicemod")->AsMap()->ToString(),
            "word.dur { 2.000000 } ; ");
}

TEST_F(UtteranceConversionTest, RefusesMalformedAdvancedModifications) {
  const struct {
    const char* advanced;
    const char* error;
  } kCases[] = {
      {"transform: MEAN factor: POWER mean_params { mean: 1 }",
       "advanced.factor() == tts::F0 || advanced.factor() == tts::DURATION"},
      {"transform: MEAN factor: F0", "advanced.has_mean_params()"},
      {"factor: F0", "advanced.operator_params_size() (0) > 0 (0)"},
      {"operator_params { time: 0 value: 1 }", "advanced.has_factor()"},
      {"item: PHONEME factor: F0 operator_params { time: 0 value: 1 }",
       "advanced.item_index() (-1) >= 0 (0). message: word_index: 0 item: PHONEME"},
      {"transform: COPYCAT factor: DURATION", "advanced.factor() (1) == tts::F0 (0)"},
      {"transform: COPYCAT factor: F0", "advanced.has_copycat_params()"},
  };
  for (const auto& c : kCases) {
    const host::LogCapture log;
    LinguisticUtterance utterance;
    EXPECT_FALSE(ConvertUtterance(
        false, Modified(std::string("advanced { word_index: 0 ") + c.advanced + " }"), true,
        &utterance))
        << c.advanced;
    EXPECT_TRUE(log.Contains(c.error)) << c.advanced;
    EXPECT_TRUE(log.Contains("Error: !(ConvertVoicemodAtWordLevel(")) << c.advanced;
  }
}

TEST_F(UtteranceConversionTest, WritesAnAdvancedModificationAsItsOneLineText) {
  tts::AdvancedVoiceMod advanced;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "word_index: 2 factor: F0 operator_params { time: 0 value: 1.5 }", &advanced));
  std::ostringstream text;
  text << advanced;
  EXPECT_EQ(text.str(), "word_index: 2 factor: F0 operator_params { time: 0 value: 1.5 } ");
}

}  // namespace
}  // namespace speech::fenra
