#include "vocalis/lexicon/features/japanese_pitch_accent.h"

#include <gmock/gmock.h>

#include <memory>

#include "tests/support/lexicon/small_language.h"
#include "tests/support/lexicon/utterance_builder.h"

namespace speech::tts {
namespace {

using test_support::AddSilence;
using test_support::SmallDefinitions;
using ::testing::ElementsAreArray;

struct Accented {
  int morae;
  int pitch_accent;
  bool phrase_start;
};

// Silences around the words, whose morae are syllables "t a".
Utterance Phrase(const std::vector<Accented>& words) {
  Utterance utterance;
  AddSilence(&utterance);
  for (const Accented& accented : words) {
    std::vector<test_support::TestSyllable> morae(accented.morae, {-1, {"t", "a"}});
    test_support::AddWord(&utterance, "w", LexiconProto::Entry::CONTENT, morae);
    Word* word = utterance.mutable_linguistic()->mutable_words()->rbegin().operator->();
    word->set_pitch_accent(accented.pitch_accent);
    word->set_pitch_accent_phrase_start(accented.phrase_start);
  }
  AddSilence(&utterance);
  return utterance;
}

std::unique_ptr<Phonology> Japanese(const std::string& language = "ja") {
  auto phonology = std::make_unique<Phonology>();
  CHECK(phonology->Init(SmallDefinitions("language: '" + language + "'")));
  return phonology;
}

// Per mora of the words: the four counts (-1 when unset) and the stress.
std::vector<std::vector<int>> Annotated(Utterance utterance, const std::string& language = "ja") {
  SetJapaneseSyllableFeatures(*Japanese(language), &utterance);
  std::vector<std::vector<int>> morae;
  for (const Syllable& syllable : utterance.linguistic().syllables()) {
    const auto& j = syllable.japanese_linguistic_features();
    const auto value = [](bool has, int field) { return has ? field : -1; };
    morae.push_back({value(j.has_number_of_preceding_morae_in_pitch_accent_phrase(),
                           j.number_of_preceding_morae_in_pitch_accent_phrase()),
                     value(j.has_number_of_succeeding_morae_in_pitch_accent_phrase(),
                           j.number_of_succeeding_morae_in_pitch_accent_phrase()),
                     value(j.has_number_of_preceding_morae_to_pitch_accent_nuclear(),
                           j.number_of_preceding_morae_to_pitch_accent_nuclear()),
                     value(j.has_number_of_succeeding_morae_to_pitch_accent_nuclear(),
                           j.number_of_succeeding_morae_to_pitch_accent_nuclear()),
                     syllable.stress()});
  }
  return morae;
}

TEST(JapanesePitchAccent, CountsMoraeAroundTheNucleus) {
  const std::vector<int> silence = {-1, -1, -1, -1, -1};
  EXPECT_THAT(Annotated(Phrase({{3, 2, true}, {2, 0, false}})),
              ElementsAreArray<std::vector<int>>({silence,
                                                  {0, 4, 1, -1, 0},
                                                  {1, 3, 0, 0, 1},
                                                  {2, 2, -1, 1, 0},
                                                  {3, 1, -1, 2, 0},
                                                  {4, 0, -1, 3, 0},
                                                  silence}));
  // Without a nucleus, only the start of a phrase is low.
  EXPECT_THAT(Annotated(Phrase({{2, 0, true}, {1, 0, false}})),
              ElementsAreArray<std::vector<int>>(
                  {silence, {0, 2, -1, -1, 0}, {1, 1, -1, -1, 1}, {2, 0, -1, -1, 1}, silence}));
  // An accent on the first mora makes it high and all after it low; the nucleus may lie in a later
  // word of the phrase.
  EXPECT_THAT(Annotated(Phrase({{1, 0, true}, {2, 1, false}})),
              ElementsAreArray<std::vector<int>>(
                  {silence, {0, 2, 1, -1, 0}, {1, 1, 0, 0, 1}, {2, 0, -1, 1, 0}, silence}));
}

TEST(JapanesePitchAccent, LeavesOtherLanguagesAlone) {
  const Utterance phrase = Phrase({{2, 1, true}});
  Utterance annotated = phrase;
  SetJapaneseSyllableFeatures(*Japanese("xx"), &annotated);
  EXPECT_EQ(annotated.SerializeAsString(), phrase.SerializeAsString());
  EXPECT_EQ(Annotated(phrase, "").size(), 4);
  EXPECT_EQ(Annotated(phrase, "")[1][4], 1);
}

}  // namespace
}  // namespace speech::tts
