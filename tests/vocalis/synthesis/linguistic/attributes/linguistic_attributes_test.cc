#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/linguistic/test_voice.h"
#include "tests/support/linguistic/utterance_maker.h"

namespace speech::fenra {
namespace {

using test_support::MakeUtterance;
using test_support::Units;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class LinguisticAttributesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        attributes_.CompilePhoneDefs(test_support::ParseParams(test_support::kTestVoicePhoneDefs)));
  }

  // The features of every segment, each segment's values joined by blanks.
  std::vector<std::string> FeatureRows(const LinguisticUtterance& utterance,
                                       const std::vector<std::string>& names) {
    std::vector<std::string> rows;
    for (const LinguisticItem* segment = utterance.phonemes().head(); segment;
         segment = segment->next()) {
      std::string row = segment->name() + ":";
      for (const std::string& name : names) {
        std::string value;
        EXPECT_TRUE(attributes_.CalculateFeature(utterance, name, *segment, &value)) << name;
        row += " " + value;
      }
      rows.push_back(row);
    }
    return rows;
  }

  std::string Feature(const LinguisticUtterance& utterance, const std::string& name, int segment) {
    std::string value;
    EXPECT_TRUE(attributes_.CalculateFeature(utterance, name, *utterance.phonemes().ItemAt(segment),
                                             &value));
    return value;
  }

  EngineLogCapture log_;
  LinguisticAttributes attributes_;
};

TEST_F(LinguisticAttributesTest, ComputesTheFeaturesOfAnUtteranceAsWorkedOutByHand) {
  auto utterance =
      MakeUtterance("sil: sil | the: dh @0, cat: k a1 t | sil: sil | lie: l ai1 . n @0 | sil: sil");
  const std::vector<std::string> columns = {
      "description",
      "poa",
      "sonorant_pollution",
      "stress",
      "left_stress",
      "phrasing",
      "num_syllables_to_previous_stressed_syllable",
      "num_stressed_syllables_before_this_in_phrase",
      "word_type",
      "num_content_words_before_this_in_phrase",
      "forward_position_of_syllable_in_phrase",
      "forward_position_of_phrase_in_utterance",
  };
  EXPECT_THAT(FeatureRows(*utterance, columns),
              ElementsAre("sil: sil sil 0 sil -1 sil 0 0 sil 0 1 1",
                          "dh: consonant dental 0 0 sil mid 0 0 the 0 1 1",
                          "@: vowel none 0 0 0 mid 0 0 the 0 1 1",
                          "k: consonant velar 0 1 0 p-final 0 1 content 0 2 1",
                          "a: vowel none 0 1 1 p-final 0 1 content 0 2 1",
                          "t: consonant alveolar 0 1 1 p-final 0 1 content 0 2 1",
                          "sil: sil sil 0 sil 1 sil 1 0 sil 1 1 2",
                          "l: consonant alveolar v 1 sil mid 2 1 content 0 1 2",
                          "ai: vowel none n 1 1 mid 2 1 content 0 1 2",
                          "n: consonant alveolar 0 0 1 s-final 1 1 content 0 2 2",
                          "@: vowel none 0 0 0 s-final 1 1 content 0 2 2",
                          "sil: sil sil 0 sil 0 sil 2 0 sil 1 1 2"));
  EXPECT_EQ(log_.Take(), "");

  // Counts over the whole utterance, and positions within the first spoken phrase.
  EXPECT_EQ(Feature(*utterance, "num_words_in_utterance", 3), "6");
  EXPECT_EQ(Feature(*utterance, "num_syllables_in_utterance", 3), "7");
  EXPECT_EQ(Feature(*utterance, "num_phrases_in_utterance", 3), "2");
  EXPECT_EQ(Feature(*utterance, "backward_position_of_phrase_in_utterance", 3), "2");
  EXPECT_EQ(Feature(*utterance, "backward_position_of_phrase_in_utterance", 7), "1");
  EXPECT_EQ(Feature(*utterance, "forward_position_of_word_in_utterance", 0), "0");
  EXPECT_EQ(Feature(*utterance, "forward_position_of_word_in_utterance", 3), "2");
  EXPECT_EQ(Feature(*utterance, "num_words_in_phrase", 3), "2");
  EXPECT_EQ(Feature(*utterance, "forward_position_of_word_in_phrase", 3), "2");
  EXPECT_EQ(Feature(*utterance, "backward_position_of_word_in_phrase", 3), "1");
  EXPECT_EQ(Feature(*utterance, "backward_position_of_syllable_in_phrase", 1), "2");
  EXPECT_EQ(Feature(*utterance, "num_words_to_next_content_word", 0), "1");
  EXPECT_EQ(Feature(*utterance, "num_words_to_previous_content_word", 3), "1");
  EXPECT_EQ(Feature(*utterance, "num_content_words_after_this_in_phrase", 1), "1");
  EXPECT_EQ(Feature(*utterance, "num_syllables_in_word", 7), "2");
  EXPECT_EQ(Feature(*utterance, "backward_position_of_syllable_in_word", 7), "2");
  EXPECT_EQ(Feature(*utterance, "backward_position_of_phoneme_in_syllable", 3), "3");
  EXPECT_EQ(Feature(*utterance, "num_phonemes_in_syllable", 3), "3");
  EXPECT_EQ(Feature(*utterance, "syllable_vowel_name", 3), "a");
  EXPECT_EQ(Feature(*utterance, "tobi_end_tone", 3), "L");
  EXPECT_EQ(Feature(*utterance, "word_pos", 1), "content");
  EXPECT_EQ(Feature(*utterance, "emphasis", 1), "false");
}

TEST_F(LinguisticAttributesTest, TellsDiphthongsByTheirTargets) {
  auto utterance = MakeUtterance("lie: l ai1");
  EXPECT_EQ(Feature(*utterance, "height", 1), "open");
  EXPECT_EQ(Feature(*utterance, "tar_height", 1), "close");
  EXPECT_EQ(Feature(*utterance, "vpos", 1), "front");
  EXPECT_EQ(Feature(*utterance, "tar_vpos", 1), "front");
  EXPECT_EQ(Feature(*utterance, "diphthong", 1), "diphthong");
  EXPECT_EQ(Feature(*utterance, "diphthong", 0), "none");
  EXPECT_EQ(Feature(*utterance, "height", 0), "none");
  EXPECT_EQ(Feature(*utterance, "manner", 0), "lateral");
  EXPECT_EQ(Feature(*utterance, "voicing", 0), "voiced");
  EXPECT_EQ(Feature(*utterance, "coronal", 0), "coronal");
  EXPECT_EQ(Feature(*utterance, "coronal", 1), "none");
  log_.Take();  // The test voice leaves some height classes undefined.
  EXPECT_EQ(attributes_.MannerOfPhone("k"), "stop");
  EXPECT_EQ(attributes_.MannerOfPhone("sil"), "sil");
  EXPECT_EQ(attributes_.MannerOfPhone("a"), "none");
  EXPECT_EQ(log_.Take(), "");
  // A consonant of no manner class: one error line, and no text.
  EXPECT_EQ(attributes_.MannerOfPhone("q"), "");
  const std::string log = log_.Take();
  EXPECT_THAT(log, HasSubstr("Cannot find manner feature for \"q\""));
  EXPECT_THAT(log, Not(HasSubstr("Failed to calculate feature")));
}

TEST_F(LinguisticAttributesTest, SonorantsTakeTheColourOfWhatFollows) {
  auto lateral = MakeUtterance("w: a l a");
  EXPECT_EQ(Feature(*lateral, "sonorant_pollution", 0), "l");
  EXPECT_EQ(Feature(*lateral, "sonorant_pollution", 1), "v");
  EXPECT_EQ(Feature(*lateral, "sonorant_pollution", 2), "0");
  auto nasal = MakeUtterance("w: a n a");
  EXPECT_EQ(Feature(*nasal, "sonorant_pollution", 0), "n");
  EXPECT_EQ(Feature(*nasal, "sonorant_pollution", 1), "0");
}

TEST_F(LinguisticAttributesTest, CountsStressedSyllablesWithinAPhrase) {
  auto utterance = MakeUtterance("w: t a0 . t a1 . t a0");
  const std::vector<std::string> columns = {"num_syllables_to_previous_stressed_syllable",
                                            "num_syllables_to_next_stressed_syllable",
                                            "num_stressed_syllables_before_this_in_phrase",
                                            "num_stressed_syllables_after_this_in_phrase"};
  EXPECT_THAT(FeatureRows(*utterance, columns),
              ElementsAre("t: 0 1 0 1", "a: 0 1 0 1", "t: 0 0 1 0", "a: 0 0 1 0", "t: 1 0 1 0",
                          "a: 1 0 1 0"));
}

TEST_F(LinguisticAttributesTest, EndsAQuestionWithItsOwnPhrasing) {
  auto utterance = MakeUtterance("sil: sil | cat: k a1 t | sil: sil");
  EXPECT_EQ(Feature(*utterance, "phrasing", 2), "s-final");
  utterance->words().ItemAt(1)->features().SetBool("question", true);
  EXPECT_EQ(Feature(*utterance, "phrasing", 2), "s-final-q");
}

TEST_F(LinguisticAttributesTest, ReportsFeaturesThatCannotBeComputed) {
  auto utterance = MakeUtterance("w: n a");
  std::string value;
  EXPECT_FALSE(
      attributes_.CalculateFeature(*utterance, "loudness", *utterance->phonemes().head(), &value));
  EXPECT_THAT(log_.Take(), HasSubstr("Couldn't find definition for feature: loudness"));

  // A vowel in no height class, and a phone in no voicing class.
  auto unknown = MakeUtterance("w: x");
  EXPECT_FALSE(
      attributes_.CalculateFeature(*unknown, "voicing", *unknown->phonemes().head(), &value));
  std::string log = log_.Take();
  EXPECT_THAT(log, HasSubstr("Couldn't find voicing feature for \"x\""));
  EXPECT_THAT(log, HasSubstr("Failed to calculate feature for voicing"));

  utterance->syllables().head()->features().Erase("stress");
  EXPECT_FALSE(
      attributes_.CalculateFeature(*utterance, "stress", *utterance->phonemes().head(), &value));
  EXPECT_THAT(log_.Take(), HasSubstr("Bad lexicon entry for word \"w\" (no stress!)"));

  // A segment without a name is shown with its features.
  auto nameless = MakeUtterance("w: n a");
  nameless->phonemes().head()->features().Erase("name");
  for (const auto& [feature, message] :
       {std::pair{"name", "Feature 'name' not found"},
        {"height", "Phoneme doesn't have name!"},
        {"sonorant_pollution", "Phoneme does not contain name!"}}) {
    EXPECT_FALSE(
        attributes_.CalculateFeature(*nameless, feature, *nameless->phonemes().head(), &value));
    EXPECT_THAT(log_.Take(), HasSubstr(std::string(message) + " Item dump: ")) << feature;
  }

  EXPECT_FALSE(attributes_.HasPhoneFeature("a", "breathy"));
  EXPECT_THAT(log_.Take(), HasSubstr("Missing feature definition in phone_def: breathy"));
  EXPECT_FALSE(attributes_.HasPhoneFeature("a", "breathy", false));
  EXPECT_EQ(log_.Take(), "");
}

TEST_F(LinguisticAttributesTest, LabelsPhonePositionsWithinWords) {
  auto utterance = MakeUtterance("sil: sil | cat: k a1 t, stron: s t r o1 N, ata: a . t a1");
  ASSERT_TRUE(attributes_.SetPhonePositions(utterance.get(), false));
  std::vector<std::string> labels;
  for (const LinguisticItem* spec = utterance->specifications().head(); spec; spec = spec->next()) {
    labels.push_back(spec->Find("mf")->AsMap()->Find("phon_pos")->AsString());
  }
  EXPECT_THAT(labels, ElementsAre("sil", "#i11", "v", "f11#", "#i13", "i23", "i33", "v", "f11#",
                                  "#v", "i11", "v#"));
  EXPECT_EQ(utterance->phonemes().head()->Find("mf")->AsMap()->Find("phon_pos")->AsString(),
            "#sil#");
}

TEST_F(LinguisticAttributesTest, JoinsDiphoneLabelsAcrossTheirSegments) {
  auto utterance = MakeUtterance("sil: sil | stron: s t r o1 N", Units::kDiphones);
  ASSERT_TRUE(attributes_.SetPhonePositions(utterance.get(), true));
  std::vector<std::string> labels;
  for (const LinguisticItem* spec = utterance->specifications().head(); spec; spec = spec->next()) {
    labels.push_back(spec->Find("mf")->AsMap()->Find("phon_pos")->AsString());
  }
  EXPECT_THAT(labels, ElementsAre("sil-#i13", "#i13-i23", "i23-i33", "i33-v", "v-f11#"));
}

TEST_F(LinguisticAttributesTest, LabelsASyllableWithoutVowelsAsOnset) {
  auto utterance = MakeUtterance("psst: p s t");
  ASSERT_TRUE(attributes_.SetPhonePositions(utterance.get(), false));
  EXPECT_EQ(utterance->specifications().tail()->Find("mf")->AsMap()->Find("phon_pos")->AsString(),
            "i33#");
}

TEST_F(LinguisticAttributesTest, CompilesTheTablesOnce) {
  EXPECT_EQ(attributes_.table(LinguisticAttributes::kStress).Find("1"), 1);
  EXPECT_EQ(attributes_.table(LinguisticAttributes::kPlaceOfArticulation).Find("velar"), 3);
  EXPECT_EQ(attributes_.table(LinguisticAttributes::kWordType).GetName(1), "content");
  EXPECT_EQ(attributes_.phone_mapping().Find("sil"), 0);
  EXPECT_EQ(attributes_.phone_mapping().size(), 13);

  TreeMap other = test_support::ParseParams("phone_defs.all { \"x\" } ;");
  EXPECT_TRUE(attributes_.CompilePhoneDefs(other));
  EXPECT_EQ(attributes_.phone_mapping().size(), 13);

  LinguisticAttributes empty;
  EXPECT_FALSE(empty.CompilePhoneDefs(TreeMap()));
  EXPECT_THAT(log_.Take(), HasSubstr("phone_defs not defined"));
}

TEST(LinguisticAttributesDeathTest, EndsTheProcessWithoutARequiredSection) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TreeMap voice = test_support::ParseParams(test_support::kTestVoicePhoneDefs);
  for (const auto& [section, key] :
       {std::pair{"", "word_type"}, std::pair{"", "features"}, std::pair{"phone_defs", "all"},
        std::pair{"features", "stress"}}) {
    TreeMap params = voice;
    (*section == '\0' ? &params : params.Get(section).AsMap())->Erase(key);
    LinguisticAttributes attributes;
    EXPECT_DEATH(LoggingToStderr([&] { attributes.CompilePhoneDefs(params); }),
                 "Feature '" + std::string(key) + "' not defined!")
        << section << " " << key;
  }
  // The sections are read as the classes are compiled: the word classes before the list of all
  // phones, and that before the stress marks.
  TreeMap params = voice;
  params.Erase("word_type");
  params.Get("phone_defs").AsMap()->Erase("all");
  EXPECT_DEATH(LoggingToStderr([&] { LinguisticAttributes().CompilePhoneDefs(params); }),
               "Feature 'word_type' not defined!");
  params = voice;
  params.Get("phone_defs").AsMap()->Erase("all");
  params.Get("features").AsMap()->Erase("stress");
  EXPECT_DEATH(LoggingToStderr([&] { LinguisticAttributes().CompilePhoneDefs(params); }),
               "Feature 'all' not defined!");
}

TEST_F(LinguisticAttributesTest, RefusesASectionThatIsNotAMap) {
  TreeMap params = test_support::ParseParams(test_support::kTestVoicePhoneDefs);
  params.SetInt("word_type", 1);
  LinguisticAttributes attributes;
  EXPECT_FALSE(attributes.CompilePhoneDefs(params));
  EXPECT_FALSE(attributes.compiled());
  EXPECT_THAT(log_.Take(), HasSubstr("Tried to access atomic value as a feature: \"word_type\""));
}

TEST(BidirectionalMapTest, NumbersNamesInTheOrderOfTheirFirstAddition) {
  EngineLogCapture log;
  BidirectionalMap<short> map("letters");
  map.Set({"a", "b", "a"});
  EXPECT_EQ(map.size(), 2);
  EXPECT_EQ(map.Find("a"), 0);
  EXPECT_EQ(map.Find("b"), 1);
  EXPECT_EQ(map.Add("c"), 2);
  EXPECT_EQ(map.GetName(5), "");
  EXPECT_THAT(log.Take(), HasSubstr("Request for missing index \"5\" in bidirectional map "
                                    "\"letters\""));
  EXPECT_EQ(map.GetName(-1), "");
  map.Set({"z"});
  EXPECT_EQ(map.Find("a"), BidirectionalMap<short>::kNone);
  EXPECT_EQ(map.GetName(0), "z");
  log.Take();
  EXPECT_EQ(map.Lookup("z"), 0);
  EXPECT_EQ(log.Take(), "");
  // A missing symbol is -1, reported unless it is the text "-1" that stands for none.
  EXPECT_EQ(map.Lookup("-1"), -1);
  EXPECT_EQ(log.Take(), "");
  EXPECT_EQ(map.Lookup("q"), -1);
  EXPECT_THAT(log.Take(),
              HasSubstr("Request for missing entry 'q' in bidirectional map \"letters\""));

  PhoneMapping phones;
  phones.Set({"p", "t"});

  EXPECT_EQ(phones.Find("sil"), 2);
  phones.Set({"sil", "p"});
  EXPECT_EQ(phones.Find("sil"), 0);
  EXPECT_EQ(phones.Find("p"), 1);
}

}  // namespace
}  // namespace speech::fenra
