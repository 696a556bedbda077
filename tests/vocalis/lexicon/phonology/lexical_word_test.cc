#include "vocalis/lexicon/phonology/lexical_word.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/messages/messages.h"

namespace speech::tts {
namespace {

using ::testing::ElementsAre;
using Entry = LexiconProto::Entry;

const LegalVowels kVowels = {"a1", "e0", "9"};

TEST(LexicalPronunciation, ParsesSyllablesAroundTheirVowels) {
  LexicalPronunciation pronunciation(&kVowels);
  ASSERT_TRUE(pronunciation.Parse("p l a1 n  . e0 . t 9 . sil\r\n"));
  EXPECT_THAT(pronunciation.GetSyllable(0).GetOnset(), ElementsAre("p", "l"));
  EXPECT_THAT(pronunciation.GetSyllable(0).GetCoda(), ElementsAre("n"));
  EXPECT_THAT(pronunciation.GetSyllableStresses(), ElementsAre(1, 0, -1, -1));
  EXPECT_EQ(pronunciation.ToString(), "p l a1 n . e0 . t 9 . sil");
  EXPECT_EQ(JoinPhonemes(pronunciation.GetPhonemes()), "p l a n e t 9 sil");
  EXPECT_EQ(JoinPhonemes(pronunciation.GetPhonemes(true)), "p l a1 n e0 t 9-1 sil-1");
}

TEST(LexicalPronunciation, SaysWhatIsWrongWithAText) {
  const std::pair<const char*, const char*> cases[] = {
      {"a1 . p a2", "Syllable is missing a vowel: p a2"},
      {"", "Syllable is missing a vowel: "},
      {"a1 t e0", "Second vowel found in syllable: a1 t e0"},
      {". a1", "Trailing syllable marker: . a1"},
      {"a1 .", "Trailing syllable marker: a1 ."},
      {"a1 . . e0", "Trailing syllable marker: a1 . . e0"},
  };
  std::string error;
  for (const auto& [text, expected] : cases) {
    EXPECT_FALSE(LexicalPronunciation(&kVowels).FromString(text, &error));
    EXPECT_EQ(error, expected);
  }
  EXPECT_FALSE(LexicalSyllable(&kVowels).FromString("a1 . t", &error));
  EXPECT_EQ(error, "Extra syllable boundary marker '.' found in syllable");
  EXPECT_FALSE(LexicalPronunciation().FromString("sil", &error));
  EXPECT_EQ(error, "Cannot call FromString() unless legal_vowels are defined");
}

Entry TwoLanguageEntry() {
  return test_support::FromText<Entry>(R"(
      id: "at" p { id: "xx.1" v: "e0 t" } p { id: "de.0" v: "a1" } p { id: "xx.0" v: "a1 t" }
      s { id: "xx.0" v: "at" } s { id: "de.0" v: "an" } c: "note" syn: FUNCTION m { pos: NOUN })");
}

TEST(LexicalWord, KeepsAndPrintsAnEntryInIdOrder) {
  LexicalWord word(&kVowels);
  ASSERT_TRUE(word.FromProto(TwoLanguageEntry()));
  EXPECT_EQ(
      word.ToString(),
      R"(w {id: "at" p {id: "de.0" v: "a1"} p {id: "xx.0" v: "a1 t"} p {id: "xx.1" v: "e0 t"})"
      R"( s {id: "de.0" v: "an"} s {id: "xx.0" v: "at"} m { pos: NOUN } syn: FUNCTION)"
      R"( c: "note"})");
  EXPECT_EQ(word.GetSpelling(), "an");
  EXPECT_EQ(word.GetPronunciation("default")->ToString(), "a1");
  EXPECT_EQ(word.GetPronunciation("fr.0"), nullptr);
  EXPECT_EQ(word.GetMutablePronunciation("fr.0")->NumSyllables(), 0);

  word.RemovePronunciationsContaining(".0");
  EXPECT_THAT(word.GetPronunciationIds(), ElementsAre("xx.1"));
  word.Clear();
  EXPECT_EQ(word.GetPronunciation("default"), nullptr);
  EXPECT_TRUE(word.IsFunctionWord());
}

TEST(LexicalWord, TakesOnlyTheVariantsWithAPrefix) {
  LexicalWord word(&kVowels);
  ASSERT_TRUE(word.FromProto(TwoLanguageEntry(), "xx", "de"));
  EXPECT_THAT(word.GetPronunciationIds(), ElementsAre("xx.0", "xx.1"));
  EXPECT_THAT(word.GetSpellingIds(), ElementsAre("de.0"));

  host::LogCapture log;
  EXPECT_FALSE(word.FromProto(TwoLanguageEntry(), "fr", ""));
  EXPECT_TRUE(log.Contains("No valid pronunciations found in: id: \"at\""));
  Entry entry = TwoLanguageEntry();
  EXPECT_FALSE(word.FromProto(entry, "", "fr"));
  EXPECT_TRUE(log.Contains("No valid spellings found in: id: \"at\""));
  entry.set_id("sil");
  EXPECT_TRUE(word.FromProto(entry, "", "fr"));
}

}  // namespace
}  // namespace speech::tts
