#include "vocalis/lexicon/specification/add_specification.h"

#include <gmock/gmock.h>
#include <google/protobuf/text_format.h>

#include "platform/android/host_log.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/lexicon/utterance_builder.h"
#include "vocalis/lexicon/specification/add_specification_resource.h"

namespace speech::tts {
namespace {

using test_support::AddSilence;
using test_support::AddWord;
using test_support::SmallDefinitions;
using test_support::SmallPhonology;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// "kata to | pa", in two phrases between silences.
Utterance TwoPhrases() {
  using Entry = LexiconProto::Entry;
  Utterance utterance;
  utterance.set_filename("two phrases");
  AddSilence(&utterance);
  AddWord(&utterance, "kata", Entry::CONTENT, {{1, {"k", "a"}}, {2, {"t", "a"}}});
  AddWord(&utterance, "to", Entry::FUNCTION, {{0, {"t", "@"}}});
  AddSilence(&utterance);
  AddWord(&utterance, "pa", Entry::CONTENT, {{1, {"p", "a"}}});
  AddSilence(&utterance);
  return utterance;
}

FeatureSet Features(const std::string& text) {
  FeatureSet features;
  CHECK(google::protobuf::TextFormat::ParseFromString(text, &features)) << text;
  return features;
}

AddSpecification Initialized(const FeatureSet& features, const Phonology* universal = nullptr) {
  AddSpecification adder;
  CHECK(adder.Init(SmallPhonology(), features, universal));
  return adder;
}

TEST(AddSpecification, ComputesTheFeaturesOfATwoPhraseUtterance) {
  const AddSpecification adder = Initialized(Features(R"(
      nf { stream: 'phoneme' feature: 'name' }
      nf { stream: 'phoneme' s_position: -1 feature: 'name' }
      nf { stream: 'phoneme' feature: 'vowel' }
      nf { stream: 'syllable' feature: 'stress' }
      nf { stream: 'word' feature: 'id' }
      nf { stream: 'word' feature: 'num_syllables' }
      nf { stream: 'phrase' feature: 'num_words' }
      nf { stream: 'syllable' feature: 'num_preceding_syllables_in_phrase' }
      custom { feature: 'phone_position' }
      custom { feature: 'phrasing' }
      custom { feature: 'num_phrases_in_sentence' }
      question { nf { stream: 'syllable' feature: 'stress' } ival: 1 })"));
  Utterance utterance = TwoPhrases();
  ASSERT_TRUE(adder.Run(&utterance, Specification::PARAMETRIC_SYNTHESIS, false, false));

  struct Row {
    std::vector<std::string> strings;  // Name, previous name, word, phone position, phrasing.
    std::vector<int> ints;             // Stress, syllables of the word, words of the phrase,
                                       // syllables before in the phrase, phrases.
    std::vector<bool> bools;           // Vowel, primary stress.
  };
  const Row rows[] = {
      {{"sil", "", "sil", "sil", "sil"}, {-1, 1, 0, 0, 2}, {false, false}},
      {{"k", "sil", "kata", "#i11", "mid"}, {1, 2, 2, 0, 2}, {false, true}},
      {{"a", "k", "kata", "v", "mid"}, {1, 2, 2, 0, 2}, {true, true}},
      {{"t", "a", "kata", "i11", "mid"}, {2, 2, 2, 1, 2}, {false, false}},
      {{"a", "t", "kata", "v#", "mid"}, {2, 2, 2, 1, 2}, {true, false}},
      {{"t", "a", "to", "#i11", "p-final"}, {0, 1, 2, 2, 2}, {false, false}},
      {{"@", "t", "to", "v#", "p-final"}, {0, 1, 2, 2, 2}, {true, false}},
      {{"sil", "@", "sil", "sil", "sil"}, {-1, 1, 0, 0, 2}, {false, false}},
      {{"p", "sil", "pa", "#i11", "s-final"}, {1, 1, 1, 0, 2}, {false, true}},
      {{"a", "p", "pa", "v#", "s-final"}, {1, 1, 1, 0, 2}, {true, true}},
      {{"sil", "a", "sil", "sil", "sil"}, {-1, 1, 0, 0, 2}, {false, false}},
  };
  const SpecificationHelper specifications(utterance, Specification::PARAMETRIC_SYNTHESIS);
  ASSERT_EQ(specifications.Size(), std::size(rows));
  for (int i = 0; i < specifications.Size(); ++i) {
    const Specification& specification = specifications.Get(i);
    const FeatureData& data = specification.feature_data();
    EXPECT_EQ(specification.name(), rows[i].strings[0]);
    EXPECT_EQ(specification.links().parent(), i);
    EXPECT_EQ(utterance.linguistic().phonemes(i).links().first_child(), i);
    EXPECT_THAT(data.string_features(), ElementsAreArray(rows[i].strings)) << i;
    EXPECT_THAT(data.int_features(), ElementsAreArray(rows[i].ints)) << i;
    EXPECT_THAT(data.bool_features(), ElementsAreArray(rows[i].bools)) << i;
  }

  host::LogCapture log;
  EXPECT_FALSE(adder.Run(&utterance, Specification::PARAMETRIC_SYNTHESIS, false, false));
  EXPECT_TRUE(log.Contains("Empty stream for utterance two phrases"));
}

TEST(AddSpecification, PairsThePhonemesOfADiphoneVoice) {
  const FeatureSet features = Features(
      "unit_type: DIPHONE nf { feature: 'index' } nf { feature: 'name' diphone_direction: "
      "DIPHONE_LEFT }");
  const AddSpecification adder = Initialized(features);
  Utterance utterance = TwoPhrases();
  ASSERT_TRUE(adder.Run(&utterance, Specification::UNIT_SELECTION, false, true));
  EXPECT_EQ(utterance.diagnostics().unit_selection().feature_set().SerializeAsString(),
            features.SerializeAsString());
  const SpecificationHelper specifications(utterance, Specification::UNIT_SELECTION);
  ASSERT_EQ(specifications.Size(), 10);
  EXPECT_EQ(specifications.Get(0).name(), "sil-k");
  EXPECT_EQ(specifications.Get(9).name(), "a-sil");
  EXPECT_EQ(specifications.Get(9).links().parent(), 10);
  EXPECT_FALSE(utterance.linguistic().phonemes(0).links().has_first_child());
  EXPECT_EQ(utterance.linguistic().phonemes(10).links().first_child(), 9);
  // The left half of the first diphone is no specification.
  EXPECT_THAT(specifications.Get(0).feature_data().int_features(), ElementsAre(0));
  EXPECT_THAT(specifications.Get(0).feature_data().string_features(), ElementsAre(""));
  EXPECT_THAT(specifications.Get(1).feature_data().string_features(), ElementsAre("sil-k"));

  Utterance one_phoneme;
  AddSilence(&one_phoneme);
  EXPECT_TRUE(adder.Run(&one_phoneme, Specification::UNIT_SELECTION, false, false));
  EXPECT_TRUE(SpecificationHelper(one_phoneme, Specification::UNIT_SELECTION).Empty());
}

TEST(AddSpecification, RenamesPhonemesIntoAUniversalSet) {
  Phonology universal;
  ASSERT_TRUE(universal.Init(SmallDefinitions(
      "universal_phoneset: true tts_to_ipa { phonemes { tts_phoneme: 'k' ipa_phoneme: 'p' }"
      " phonemes { tts_phoneme: 'a' ipa_phoneme: 'o' } phonemes { tts_phoneme: 't' ipa_phoneme: "
      "'t' } }")));
  const AddSpecification adder = Initialized(Features("nf { feature: 'name' }"), &universal);
  Utterance utterance;
  AddSilence(&utterance);
  AddWord(&utterance, "kata", LexiconProto::Entry::CONTENT, {{1, {"k", "a"}}, {2, {"t", "a"}}});
  ASSERT_TRUE(adder.Run(&utterance, Specification::PARAMETRIC_SYNTHESIS, false, false));
  EXPECT_EQ(SpecificationHelper(utterance, Specification::PARAMETRIC_SYNTHESIS).Get(2).name(), "o");

  host::LogCapture log;
  Utterance unknown = TwoPhrases();
  EXPECT_FALSE(adder.Run(&unknown, Specification::PARAMETRIC_SYNTHESIS, false, false));
  EXPECT_TRUE(log.Contains("Failed to lookup target phoneme for source phoneme \"@\"!"));
}

TEST(LinguisticFeatures, RefusesWhatItCannotEvaluate) {
  const std::pair<const char*, const char*> cases[] = {
      {"nf { stream: 'tone' feature: 'x' }", "No such stream: tone"},
      {"nf { stream: 'word' feature: 'x' }", "Word does not have a feature called: x"},
      {"nf { stream: 'word' feature: 'word_lm_score_unigram' }", "Error: w && !w->has_lm_score()"},
      {"nf { stream: 'word' feature: 'dovev_word_embedding' float_vector_index: 0 }",
       "Float vector index 0 out of bounds for vector of size 0"},
      {"custom { feature: 'x' }", "Couldn't find definition for string feature: 'x'"},
      {"question { }", "Neither nf nor q is specified in the question."},
      {"question { nf { feature: 'name' } q { nf { feature: 'name' } } }",
       "nf and q in Question are exclusive."},
      {"question { nf { feature: 'name' } comp: LT sval: 'k' }",
       "Only EQ comparison is supported for string type."},
      {"question { nf { feature: 'name' } rhs { feature: 'index' } }",
       "Types of features specified in nf lhs (STRING) and rhs (INT) are different."},
  };
  for (const auto& [features, message] : cases) {
    host::LogCapture log;
    Utterance utterance = TwoPhrases();
    EXPECT_FALSE(Initialized(Features(features))
                     .Run(&utterance, Specification::PARAMETRIC_SYNTHESIS, false, false));
    EXPECT_TRUE(log.Contains(message)) << features;
  }
}

TEST(LinguisticFeatures, AnswersQuestionsOfSeveralParts) {
  // Whether the phoneme is a vowel of a stressed syllable, or the first of the sentence.
  const AddSpecification adder = Initialized(Features(R"(
      question { conj: OR
        q { q { nf { stream: 'phoneme' feature: 'vowel' } }
            q { nf { stream: 'syllable' feature: 'stress' } comp: LT ival: 2 } }
        q { nf { feature: 'index' } rhs { stream: 'phoneme' feature: 'num_preceding_phonemes_in_word' } } })"));
  Utterance utterance = TwoPhrases();
  ASSERT_TRUE(adder.Run(&utterance, Specification::PARAMETRIC_SYNTHESIS, false, false));
  std::vector<bool> answers;
  const SpecificationHelper specifications(utterance, Specification::PARAMETRIC_SYNTHESIS);
  for (int i = 0; i < specifications.Size(); ++i) {
    answers.push_back(specifications.Get(i).feature_data().bool_features(0));
  }
  EXPECT_THAT(answers,
              ElementsAre(true, false, true, false, false, false, true, false, false, true, false));
}

TEST(LinguisticFeatures, ComparesFloatsAlmost) {
  EXPECT_TRUE(LinguisticFeatures::AlmostEquals(1e-7f, -1e-7f));
  EXPECT_TRUE(LinguisticFeatures::AlmostEquals(1000, 1000.003f));
  EXPECT_FALSE(LinguisticFeatures::AlmostEquals(1, 1.00001f));
  EXPECT_FALSE(LinguisticFeatures::AlmostEquals(INFINITY, 1e30f));
  EXPECT_FALSE(LinguisticFeatures::AlmostEquals(0, NAN));
}

TEST(AddSpecificationResource, ReadsTheFeatureSetOfAVoice) {
  test_support::VoiceFolder voice;
  ASSERT_TRUE(test_support::BuildPhonology(&voice).ok());
  constexpr char kParams[] =
      "[speech.tts.AddSpecificationResourceParams.id] { phonology_ref: 'phonology' "
      "data_source { path: 'features' } specification_type: PARAMETRIC_SYNTHESIS }";
  host::LogCapture log;
  EXPECT_EQ(voice.Build("AddSpecificationResource", kParams).message(),
            "Failed to open feature set source");
  voice.Write("features", "nf { feature: 'name' } unit_type: DIPHONE");
  ASSERT_TRUE(voice.Build("AddSpecificationResource", kParams).ok());
  const auto& resource = voice.Get<AddSpecificationResource>("AddSpecificationResource");
  EXPECT_TRUE(resource.algo().use_diphones());
  EXPECT_EQ(resource.specification_type(), Specification::PARAMETRIC_SYNTHESIS);
  voice.Write("features", "not a feature set");
  EXPECT_EQ(voice.Build("AddSpecificationResource", kParams, "again").message(),
            "Failed to load feature set");
}

}  // namespace
}  // namespace speech::tts
