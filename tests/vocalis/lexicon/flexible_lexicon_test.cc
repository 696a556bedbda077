#include "vocalis/lexicon/flexible_lexicon.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/files/test_files.h"
#include "tests/support/messages/messages.h"
#include "vocalis/lexicon/multi_lexicon.h"

namespace speech::tts {
namespace {

using ::testing::ElementsAre;

std::string EntryText(const std::string& id, const std::string& spelling,
                      const std::string& spelling_id = "0", const std::string& reduced = "a0") {
  return " w { id: '" + id + "' s { id: '" + spelling_id + "' v: '" + spelling +
         "' } p { id: 'full' v: 'a1' } p { id: 'weak' v: '" + reduced + "' } c: '" + spelling_id +
         "' }";
}

bool Load(FlexibleLexicon* lexicon, const std::string& text) {
  return lexicon->LoadFromProto(test_support::FromText<LexiconProto>("header: '' " + text));
}

std::string IdsSpelled(const Lexicon& lexicon, const std::string& spelling) {
  std::vector<LexicalWord> words(1);
  lexicon.GetWordsFromSpelling(spelling, &words);
  std::string ids;
  for (const LexicalWord& word : words) ids += word.GetId();
  return ids;
}

constexpr char kVowels[] = "legal_vowels: 'a0 a1'";

TEST(FlexibleLexicon, LoadsSeveralMessagesAndKeepsTheFirstEntryOfAnId) {
  host::LogCapture log;
  FlexibleLexicon lexicon;
  EXPECT_FALSE(Load(&lexicon, EntryText("b", "x")));
  EXPECT_TRUE(log.Contains("Flexible Lexicon must have 'legal_vowels' defined in lexicon proto"));
  EXPECT_EQ(lexicon.LongestSpellingLength(), 1);

  ASSERT_TRUE(Load(&lexicon, kVowels + EntryText("b", "x") + EntryText("c", "éé")));
  ASSERT_TRUE(Load(&lexicon, EntryText("a", "x") + EntryText("b", "other")));
  EXPECT_TRUE(log.Contains("Word b already in the lexicon!"));
  EXPECT_EQ(lexicon.NumWords(), 3);
  EXPECT_EQ(IdsSpelled(lexicon, "x"), "ab");
  EXPECT_EQ(IdsSpelled(lexicon, "other"), "");
  EXPECT_THAT(lexicon.GetHomographSpellings(), ElementsAre("x"));
  EXPECT_EQ(lexicon.LongestSpellingLength(), 2);
}

TEST(FlexibleLexicon, KeepsItsIndexThroughEdits) {
  FlexibleLexicon lexicon;
  ASSERT_TRUE(Load(&lexicon, kVowels + EntryText("a", "x") + EntryText("b", "x")));
  lexicon.AddOrReplaceWord(*lexicon.FindWord("a"));
  EXPECT_EQ(IdsSpelled(lexicon, "x"), "ba");

  LexicalWord respelled = *lexicon.FindWord("b");
  respelled.AddSpelling("0", "y");
  lexicon.AddOrReplaceWord(respelled);
  EXPECT_EQ(IdsSpelled(lexicon, "x") + "," + IdsSpelled(lexicon, "y"), "a,b");

  lexicon.RemoveWord("a", "weak");
  EXPECT_THAT(lexicon.FindWord("a")->GetPronunciationIds(), ElementsAre("full"));
  lexicon.RemoveWord("a", "ul");
  lexicon.RemoveWord("b");
  lexicon.RemoveWord("absent");
  EXPECT_EQ(lexicon.NumWords(), 0);
  EXPECT_FALSE(lexicon.HasSpelling("x") || lexicon.HasSpelling("y"));
}

TEST(FlexibleLexicon, AnEntryOfAFailedLoadDoesNotTakeAnothersSpellingAway) {
  host::LogCapture log;
  FlexibleLexicon lexicon;
  ASSERT_TRUE(Load(&lexicon, kVowels + EntryText("a", "x")));
  EXPECT_FALSE(Load(&lexicon, EntryText("b", "x") + EntryText("c", "x", "0", "no vowel")));
  EXPECT_TRUE(log.Contains("Error in reading word 'c' from lexicon"));
  EXPECT_TRUE(lexicon.HasWord("b"));
  lexicon.RemoveWord("b");
  EXPECT_TRUE(log.Contains("Word b did not register \"x\" in the spelling index's vector."));
  EXPECT_EQ(IdsSpelled(lexicon, "x"), "a");
}

TEST(MultiLexicon, FallsBackFromTheRegionToTheLanguage) {
  const auto part = [](const std::string& text) {
    return std::string(" lexicons { header: '' ") + kVowels + text + " }";
  };
  const auto file = test_support::OpenBytes(
      "header: \"MultiLexicon\"" + part(EntryText("a", "x", "en-US.0") + EntryText("b", "only")) +
      part(EntryText("a", "x", "en-GB.0")) + part("") +
      part(EntryText("a", "x", "de") + " cross_lingual { foreign_language: 'fr' foreign_region: "
                                       "'CA' native_language: 'en' native_region: 'GB' }"));
  const auto lexicon = ReadLexicon(nullptr, file.get());
  ASSERT_NE(lexicon, nullptr);
  const auto& multi = dynamic_cast<const MultiLexicon&>(*lexicon);

  const std::pair<const char*, const char*> cases[] = {
      {"en-GB", "en-GB.0 "},       {"en-AU", "en-US.0 en-GB.0 "}, {"fr-CA", "de "}, {"de", ""},
      {"", "en-US.0 en-GB.0 de "},
  };
  for (const auto& [locale, expected] : cases) {
    for (const auto& words :
         {multi.GetWord("a", locale), multi.GetWordsFromSpelling("x", locale)}) {
      std::string sources;
      for (const LexicalWord& word : words) sources += word.GetC() + " ";
      EXPECT_EQ(sources, expected) << locale;
    }
  }
  EXPECT_EQ(multi.GetWord("b", "en-GB").size(), 1);

  LexicalWord word;
  ASSERT_TRUE(multi.GetWord("a", &word));
  EXPECT_EQ(word.GetC(), "en-US.0");
  EXPECT_EQ(IdsSpelled(multi, "x"), "aaa");
  EXPECT_TRUE(multi.HasWord("b") && multi.HasSpelling("only") && !multi.HasSpelling("b"));
  EXPECT_EQ(multi.NumWords(), 4);
  EXPECT_EQ(multi.LongestSpellingLength(), 4);
}

}  // namespace
}  // namespace speech::tts
