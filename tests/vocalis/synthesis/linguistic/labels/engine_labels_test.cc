#include "vocalis/synthesis/linguistic/labels/engine_labels.h"

#include <gmock/gmock.h>
#include <google/protobuf/text_format.h>

#include "platform/android/host_log.h"
#include "vocalis/engine/utterance/specification_helper.h"

namespace speech::tts {
namespace {

using ::testing::HasSubstr;

HmmFeatures Config(const std::string& text) {
  HmmFeatures config;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &config)) << text;
  return config;
}

FeatureData Data(const std::string& text) {
  FeatureData data;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &data)) << text;
  return data;
}

std::string Label(const std::string& config, const std::string& data) {
  std::string label;
  EXPECT_TRUE(AddContextFeatures(Config(config), Data(data), &label));
  return label;
}

constexpr char kSyllableStress[] =
    R"(feature { regexp_tag: "A" type: INT nf { stream: "syllable" feature: "stress" } })";

TEST(EngineLabelsTest, WritesThePhoneContextOfEachPosition) {
  const std::vector<std::string> names = {"sil", "h", "e", "l", "o", "sil"};
  auto head = [&](int position, const char* config) {
    std::string label;
    EXPECT_TRUE(
        AddNameAndContextualFeatures(position, names, Config(config), FeatureData(), &label));
    return label;
  };
  EXPECT_EQ(head(2, "unit_type: PHONE"), "^h-e+l=");
  EXPECT_EQ(head(0, "unit_type: PHONE"), "^sil-sil+h=");
  EXPECT_EQ(head(5, "unit_type: PHONE"), "^o-sil+sil=");
  EXPECT_EQ(head(2, "unit_type: PHONE context_size: 2"), "<sil^h-e+l=o>");
  EXPECT_EQ(head(2, "is_supra_segmental: true context_size: 3"), "");

  std::string label;
  EXPECT_TRUE(
      AddNameAndContextualFeatures(1, {"x-a", "a-b", "b-y"}, Config(""), FeatureData(), &label));
  EXPECT_EQ(label, "^x-a__b+y=");

  const host::LogCapture log;
  EXPECT_FALSE(
      AddNameAndContextualFeatures(1, names, Config("context_size: 3"), FeatureData(), &label));
  EXPECT_TRUE(log.Contains("Context \"3\" not supported"));
}

TEST(EngineLabelsTest, NamesEachElementByPositionLevelAndTag) {
  EXPECT_EQ(Label(kSyllableStress, "int_features: 1"), "/sA:1:");
  EXPECT_EQ(Label(R"(feature { regexp_tag: "A" type: INT
                             nf { stream: "syllable" s_position: -1 feature: "stress" } })",
                  "int_features: 0"),
            "/p1sA:0:");
  EXPECT_EQ(Label(kSyllableStress, "int_features: -1"), "/sA:sil:");
  EXPECT_EQ(Label(R"(unit_type: DIPHONE feature { regexp_tag: "B" type: FLOAT
                     nf { stream: "word" s_position: 2 feature: "f" diphone_direction: DIPHONE_LEFT } }
                     feature { regexp_tag: "C" type: STRING custom { feature: "g" } }
                     feature { type: BOOL })",
                  "float_features: 0.5 string_features: \"a-b#c\" bool_features: true"),
            "/n2wB0:0.5:/C:a_b|c:/:1:");
}

TEST(EngineLabelsTest, UsesUpOneValuePerFeature) {
  // A feature without values left gives an empty one.
  EXPECT_EQ(Label(kSyllableStress, ""), "/sA::");
  // Phoneme features without a tag, and "name", are left out but use up their value.
  EXPECT_EQ(Label(R"(feature { type: STRING nf { stream: "phoneme" feature: "p" } }
                     feature { regexp_tag: "N" type: STRING nf { stream: "word" feature: "name" } })",
                  "string_features: \"a\" string_features: \"b\""),
            "");

  const host::LogCapture log;
  std::string label;
  EXPECT_FALSE(
      AddContextFeatures(Config(kSyllableStress), Data("int_features: 1 int_features: 2"), &label));
  EXPECT_TRUE(log.Contains("Unused int feature"));
  // A feature with both parts is computed twice but read once.
  EXPECT_FALSE(AddContextFeatures(
      Config(R"(feature { regexp_tag: "A" type: INT nf { stream: "word" feature: "n" }
                          custom { feature: "n" } })"),
      Data("int_features: 1 int_features: 1"), &label));
  EXPECT_TRUE(log.Contains("Unused int feature"));
}

TEST(EngineLabelsTest, RefusesFeaturesThatTheLabelCannotTellApart) {
  const host::LogCapture log;
  std::string label;
  EXPECT_FALSE(AddContextFeatures(Config(std::string(kSyllableStress) + kSyllableStress),
                                  Data("int_features: 1 int_features: 1"), &label));
  EXPECT_TRUE(log.Contains("Current feature is duplicated \"syllable-0-0-stress\""));
  EXPECT_FALSE(AddContextFeatures(
      Config(R"(feature { regexp_tag: "A" type: INT nf { stream: "word" feature: "m" } }
                feature { regexp_tag: "A" type: INT nf { stream: "word" feature: "n" } })"),
      Data("int_features: 1 int_features: 1"), &label));
  EXPECT_TRUE(log.Contains("Current regexp_tag is assigned to different features \"m\" and \"n\""));
  EXPECT_FALSE(
      AddContextFeatures(Config(R"(feature { type: INT nf { stream: "word" feature: "m" } })"),
                         Data("int_features: 1"), &label));
  EXPECT_TRUE(log.Contains("Missing regexp_tag for feature"));
}

// Three phonemes in two syllables, ka and t, with one specification each.
Utterance ThreePhonemes() {
  Utterance utterance;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(R"(linguistic {
      syllables { links { first_child: 0 last_child: 1 } }
      syllables { links { first_child: 2 last_child: 2 } }
      phonemes { name: "k" links { own_index: 0 parent: 0 first_child: 0 last_child: 0 } }
      phonemes { name: "a" vowel: true links { own_index: 1 parent: 0 first_child: 1 last_child: 1 } }
      phonemes { name: "t" links { own_index: 2 parent: 1 first_child: 2 last_child: 2 } } })",
                                                            &utterance));
  SpecificationHelper specs(&utterance, Specification::PARAMETRIC_SYNTHESIS);
  for (int i = 0; i < 3; ++i) {
    Specification* spec = specs.Append();
    spec->set_name(utterance.linguistic().phonemes(i).name());
    spec->mutable_links()->set_parent(i);
    spec->mutable_feature_data()->add_int_features(i);
  }
  return utterance;
}

TEST(EngineLabelsTest, LabelsEverySpecificationOfTheType) {
  Utterance utterance = ThreePhonemes();
  ASSERT_TRUE(AddHmmFeatures(Config(std::string("unit_type: PHONE ") + kSyllableStress),
                             Specification::PARAMETRIC_SYNTHESIS, &utterance));
  const SpecificationHelper specs(utterance, Specification::PARAMETRIC_SYNTHESIS);
  EXPECT_EQ(specs.Get(0).model_name(), "^sil-k+a=/sA:0:");
  EXPECT_EQ(specs.Get(2).model_name(), "^a-t+sil=/sA:2:");
}

TEST(EngineLabelsTest, StoresASupraSegmentalLabelOnTheVowelsSyllable) {
  Utterance utterance = ThreePhonemes();
  ASSERT_TRUE(AddHmmFeatures(Config(std::string("is_supra_segmental: true ") + kSyllableStress),
                             Specification::PARAMETRIC_SYNTHESIS, &utterance));
  const SpecificationHelper specs(utterance, Specification::PARAMETRIC_SYNTHESIS);
  EXPECT_EQ(specs.Get(0).supra_segmental_model_name(), "/sA:1:");
  EXPECT_EQ(specs.Get(1).supra_segmental_model_name(), "/sA:1:");
  EXPECT_FALSE(specs.Get(2).has_supra_segmental_model_name());
  EXPECT_FALSE(specs.Get(0).has_model_name());
}

// An index never set counts as -1: a syllable without its first child reaches from the first
// phoneme to its last child, one without its last child holds none.
TEST(EngineLabelsTest, ReadsAnUnsetSyllableIndexAsMinusOne) {
  struct {
    void (*unset)(Links* links);
    std::vector<bool> stored;
  } cases[] = {
      {[](Links* links) { links->clear_first_child(); }, {true, true, false}},
      {[](Links* links) { links->clear_last_child(); }, {false, false, false}},
  };
  for (const auto& c : cases) {
    Utterance utterance = ThreePhonemes();
    Links* syllable = utterance.mutable_linguistic()->mutable_syllables(0)->mutable_links();
    syllable->set_first_child(1);
    c.unset(syllable);
    ASSERT_TRUE(AddHmmFeatures(Config(std::string("is_supra_segmental: true ") + kSyllableStress),
                               Specification::PARAMETRIC_SYNTHESIS, &utterance));
    const SpecificationHelper specs(utterance, Specification::PARAMETRIC_SYNTHESIS);
    std::vector<bool> stored;
    for (int i = 0; i < 3; ++i) stored.push_back(specs.Get(i).has_supra_segmental_model_name());
    EXPECT_EQ(stored, c.stored);
  }
}

}  // namespace
}  // namespace speech::tts
