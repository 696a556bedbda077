#include <gmock/gmock.h>

#include "tests/support/lexicon/small_language.h"
#include "tests/support/lexicon/utterance_builder.h"
#include "vocalis/lexicon/features/linguistic_features.h"
#include "vocalis/lexicon/specification/add_specification.h"

namespace speech::tts {
namespace {

using Entry = LexiconProto::Entry;
using test_support::AddSilence;
using test_support::AddWord;

Word& LastWord(Utterance* utterance) {
  return *utterance->mutable_linguistic()->mutable_words()->rbegin();
}

// sil | takapa to pa | sil. "takapa" holds the phrase's nucleus on its accented second syllable;
// the phonemes are sil t a k a p a t @ p a sil.
Utterance Sentence() {
  Utterance utterance;
  AddSilence(&utterance);
  AddWord(&utterance, "takapa", Entry::CONTENT,
          {{2, {"t", "a"}}, {1, {"k", "a"}}, {0, {"p", "a"}}});
  LastWord(&utterance).mutable_syntax()->set_contains_nucleus(true);
  LastWord(&utterance)
      .mutable_syntax()
      ->mutable_dependency_data()
      ->set_boundary_strength_to_right(0.6f);
  LastWord(&utterance).mutable_prominence()->set_prominence_level(ACCENT);
  LastWord(&utterance).set_user_features("NOUN,sg");
  AddWord(&utterance, "to", Entry::FUNCTION, {{0, {"t", "@"}}});
  LastWord(&utterance)
      .mutable_syntax()
      ->mutable_dependency_data()
      ->set_boundary_strength_to_right(1.1f);
  LastWord(&utterance).set_user_features("*,x");
  AddWord(&utterance, "pa", Entry::NAME, {{1, {"p", "a"}}});
  LastWord(&utterance).set_user_features(",NOUN");
  AddSilence(&utterance);
  return utterance;
}

std::string Text(const FeatureValue& value) {
  switch (value.type) {
    case BOOL:
      return value.bool_value ? "true" : "false";
    case INT:
      return std::to_string(value.int_value);
    case FLOAT:
      return std::to_string(value.float_value);
    default:
      return value.string_value;
  }
}

TEST(FeatureCatalogue, GivesTheValuesThatTheModelsWereTrainedOn) {
  AddSpecification adder;
  ASSERT_TRUE(adder.Init(test_support::SmallPhonology(), FeatureSet(), nullptr));
  Utterance utterance = Sentence();
  ASSERT_TRUE(adder.Run(&utterance, Specification::PARAMETRIC_SYNTHESIS, false, false));
  LinguisticFeatures features;
  ASSERT_TRUE(features.Setup(test_support::SmallDefinitions()));
  const SpecificationHelper specifications(utterance, Specification::PARAMETRIC_SYNTHESIS);

  struct Case {
    const char* stream;
    const char* feature;
    int phoneme;
    const char* value;
  };
  const Case cases[] = {
      {"", "offset_from_nucleus", 2, "-1"},
      {"", "offset_from_nucleus", 4, "0"},
      {"", "offset_from_nucleus", 6, "1"},
      {"", "offset_from_nucleus", 8, "-1"},  // No nucleus and no pause after "to".
      {"", "phon_pos", 0, "sil-sil"},
      {"", "phon_pos", 3, "v-i11"},
      {"", "syntactic_linkage_to_right", 6, "medium"},  // Exactly 0.6.
      {"", "syntactic_linkage_to_right", 8, "high"},    // Exactly 1.1.
      {"", "syntactic_linkage_to_right", 2, "high"},    // Not the word's last syllable.
      {"", "syntactic_linkage_to_left", 8, "medium"},
      {"", "num_words_in_sentence", 0, "3"},
      {"", "intonation_type", 2, "NON_Q"},
      {"word", "word_pos_from_user_features", 2, "NOUN"},
      {"word", "word_pos_from_user_features", 8, ""},
      {"word", "word_pos_from_user_features", 10, ""},
      {"word", "id_word_type", 8, "to"},
      {"word", "id_word_type", 10, "CONTENT"},
      {"word", "word_type", 0, "SILENCE"},
      {"word", "num_words_to_next_content_word_in_phrase", 2, "2"},
      {"word", "num_succeeding_words_in_phrase", 2, "2"},
      {"syllable", "num_syllables_to_previous_stressed_syllable_in_phrase", 2, "0"},
      {"syllable", "num_syllables_to_next_stressed_syllable_in_phrase", 2, "1"},
      {"syllable", "num_syllables_to_next_stressed_syllable_in_phrase", 6, "2"},
      {"syllable", "num_syllables_to_next_accented_syllable_in_phrase", 2, "1"},
      {"syllable", "is_even_distance_before_accent", 2, "false"},
      {"syllable", "is_even_distance_before_accent", 4, "true"},
      {"syllable", "neighboring_accented_syllables", 2, "RIGHT"},
      {"syllable", "neighboring_accented_syllables", 6, "LEFT"},
      {"syllable", "syllable_prominence_level", 4, "1"},
      {"syllable", "syllable_prominence_level", 10, "0"},
      {"syllable", "num_syllables_to_next_right_foot_boundary", 2, "2"},
      {"syllable", "num_preceding_morae_in_pitch_accent_phrase", 2, "-1"},
      {"phoneme", "onset", 3, "true"},
      {"phoneme", "onset", 4, "false"},
      {"phoneme", "num_preceding_phonemes_in_word", 5, "4"},
      {"phrase", "num_syllables", 5, "5"},
  };
  for (const Case& wanted : cases) {
    NavigationFeature navigation;
    navigation.set_stream(wanted.stream);
    navigation.set_feature(wanted.feature);
    FeatureValue value;
    ASSERT_TRUE(features.GetNavigationFeature(
        utterance, specifications, specifications.Get(wanted.phoneme), navigation, &value))
        << wanted.feature;
    EXPECT_EQ(Text(value), wanted.value) << wanted.feature << " at " << wanted.phoneme;
  }
}

}  // namespace
}  // namespace speech::tts
