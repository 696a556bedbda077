#include "vocalis/lexicon/checker/lexicon_checker.h"

#include <gmock/gmock.h>

#include <memory>

#include "tests/support/lexicon/small_language.h"

namespace speech::tts {
namespace {

using test_support::SmallDefinitions;
using test_support::SmallPhonology;
using test_support::SmallPronunciation;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const LexiconChecker& Checker() {
  static const LexiconChecker* checker = [] {
    auto* made = new LexiconChecker;
    CHECK(made->Init(SmallDefinitions()));
    return made;
  }();
  return *checker;
}

std::vector<std::string> Texts(const LexiconReports& reports) {
  std::vector<std::string> texts;
  for (const LexiconReport& report : reports) texts.push_back(Checker().ReportText(report));
  return texts;
}

LexicalWord Word(const std::string& id, const std::vector<std::string>& pronunciations,
                 LexicalWord::Syntax syntax = LexiconProto::Entry::CONTENT) {
  LexicalWord word(&SmallPhonology().GetLegalVowels());
  word.SetId(id);
  word.SetSyntax(syntax);
  word.AddSpelling("xx.0", id);
  for (size_t i = 0; i < pronunciations.size(); ++i) {
    word.AddPronunciation("xx-YY." + std::to_string(i), SmallPronunciation(pronunciations[i]));
  }
  return word;
}

TEST(LexiconChecker, FindsWhatBreaksThePhonotactics) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"k a1 . t a2", {}},
      {"N a1", {"illegal onset [N]"}},
      {"q a1 . N a2", {"illegal phoneme [q]"}},  // The rest waits until the phonemes are known.
      {"x a1", {"illegal phoneme [x]"}},
      {"p I1", {"Closed syllable vowel at end of syllable [I]"}},
      {"o1 k", {"Illegal post-vocalic context [ok]"}},
      {"k a1 t . t a2", {"Illegal geminate consonant [t . t]"}},
      {"k a1 s . t a2", {"Max-onset violation; prefer /a  . s t a/ [a s . t a]"}},
  };
  for (const auto& [text, reports] : cases) {
    EXPECT_THAT(Texts(Checker().CheckPhonotactics(SmallPronunciation(text), nullptr, false)),
                ElementsAreArray(reports))
        << text;
  }
  EXPECT_THAT(Checker().CheckPhonotactics(SmallPronunciation("x a1"), nullptr, true), IsEmpty());

  LexicalPronunciation no_vowel = SmallPronunciation("k a1 s . t a2");
  no_vowel.GetSyllable(0).SetNucleus("");
  EXPECT_THAT(Texts(Checker().CheckPhonotactics(no_vowel, nullptr, false)),
              ElementsAre("Syllable is missing its vowel"));
}

// The pronunciation with the stresses, which its text could not carry.
LexicalPronunciation WithStresses(const std::string& text, const std::vector<int>& stresses) {
  LexicalPronunciation pronunciation = SmallPronunciation(text);
  for (size_t i = 0; i < stresses.size(); ++i) pronunciation.GetSyllable(i).SetStress(stresses[i]);
  return pronunciation;
}

TEST(LexiconChecker, WantsOneLegalPrimaryStress) {
  const std::pair<LexicalPronunciation, std::vector<std::string>> cases[] = {
      {SmallPronunciation("k a1 . t a2"), {}},
      {SmallPronunciation("k a1 . t a1"),
       {"Only one primary stress allowed in each pronunciation"}},
      {WithStresses("k a2 . t a2", {2, 0}),
       {"Illegal stress value found on vowel [a]", "Missing primary stress syllable"}},
      {WithStresses("t @0 . k a1", {1, 1}),
       {"Illegal stress value found on vowel [@]",
        "Only one primary stress allowed in each pronunciation"}},
      {WithStresses("t a1", {kNoStress}),
       {"Missing or illegal stress value [-1]", "Illegal stress value found on vowel [a]",
        "Missing primary stress syllable"}},
  };
  for (const auto& [pronunciation, reports] : cases) {
    EXPECT_THAT(Texts(Checker().CheckStress(pronunciation, nullptr)), ElementsAreArray(reports))
        << pronunciation.ToString();
  }
  // A function word may go without.
  const LexicalWord the = Word("t", {"t @0"}, LexiconProto::Entry::FUNCTION);
  EXPECT_THAT(Checker().CheckStress(SmallPronunciation("t @0"), &the), IsEmpty());
}

TEST(LexiconChecker, ChecksIdsSpellingsDuplicatesAndFunctionWords) {
  LexiconReports reports;
  EXPECT_TRUE(Checker().Check(Word("kata", {"k a1 . t a2", "k a1 . t @0"}), &reports));

  const LexicalWord moved = Word("kasta", {"k a1 s . t a2", "k a1 . s t a2", "k a1 s . t a2"});
  EXPECT_FALSE(Checker().Check(moved, &reports));
  EXPECT_THAT(Texts(reports),
              Contains("kasta contains a syllabification-only variant [k a1 s t a2]"));
  EXPECT_THAT(Texts(reports), Contains("kasta contains a duplicate pronunciation [k a1 s . t a2]"));

  LexicalWord named = Word("Ka_letter", {"k a1"});
  named.AddSpelling("xx.1", "Ka_letter");
  EXPECT_FALSE(Checker().Check(named, &reports));
  const std::string full = " found in " + named.ToString();
  EXPECT_THAT(Texts(reports),
              ElementsAre("Illegal characters in spelling definition [Ka_letter]" + full,
                          "Illegal characters in spelling definition [Ka_letter]" + full,
                          "Illegal characters in wordid definition [Ka_letter]" + full,
                          "_letter in wordid of non-LETTER word [Ka_letter]" + full,
                          "Duplicate spelling found in Ka_letter"));
  named.SetSyntax(LexiconProto::Entry::SPELLING_EXCEPTION);
  EXPECT_FALSE(Checker().Check(named, &reports));
  EXPECT_THAT(
      Texts(reports),
      ElementsAre("_letter in wordid of non-LETTER word [Ka_letter] found in " + named.ToString(),
                  "Duplicate spelling found in Ka_letter"));

  EXPECT_FALSE(Checker().Check(Word("ta", {"t a1"}, LexiconProto::Entry::FUNCTION), &reports));
  EXPECT_THAT(Texts(reports),
              ElementsAre(testing::StartsWith("Function word missing reduced form")));

  LexicalWord other_variant(&SmallPhonology().GetLegalVowels());
  other_variant.SetId("ta");
  other_variant.AddSpelling("xx.0", "ta");
  other_variant.AddPronunciation("xx-YY.1", SmallPronunciation("t a1"));
  EXPECT_FALSE(Checker().Check(other_variant, &reports));
  EXPECT_THAT(Texts(reports), ElementsAre(testing::StartsWith("Word is missing a default")));

  // Silence needs neither a spelling nor a default pronunciation.
  LexicalWord silence(&SmallPhonology().GetLegalVowels());
  silence.SetId(kSilence);
  silence.AddPronunciation("any", SmallPronunciation(kSilence));
  EXPECT_TRUE(Checker().Check(silence, &reports));
  silence.AddPronunciation("more", SmallPronunciation(kSilence));
  EXPECT_FALSE(Checker().Check(silence, &reports));
  EXPECT_FALSE(Checker().Check(LexicalWord(), &reports));
  EXPECT_THAT(Texts(reports),
              Contains(testing::StartsWith("All entries must have at least one p")));
}

TEST(LexiconChecker, SwitchesChecksOnAndOff) {
  LexiconChecker checker;
  ASSERT_TRUE(checker.Init(SmallDefinitions("legal_geminate: 't'")));
  checker.SetCheckMaxOnset(false);
  EXPECT_THAT(
      checker.CheckPhonotactics(SmallPronunciation("k a1 t . t a2 s . t a2"), nullptr, false),
      IsEmpty());
  checker.checks().foreign = true;
  EXPECT_THAT(Texts(checker.CheckPhonotactics(SmallPronunciation("t a1"), nullptr, true)),
              ElementsAre("Word is marked as foreign but passes native phonotactics"));
  EXPECT_FALSE(checker.Init(SmallDefinitions("phoneme_def { name: 'p' }")));
}

TEST(LexiconChecker, WritesAReportAsText) {
  LexiconReport report;
  report.set_description("illegal onset");
  EXPECT_EQ(Checker().ReportText(report), "illegal onset");
  report.set_part("s,t,r");
  report.set_full("F");
  EXPECT_EQ(Checker().ReportText(report), "illegal onset [s,t,r] found in F");
}

// A checker that takes every spelling and writes reports by their description alone.
class LenientChecker : public LexiconChecker {
 public:
  LexiconReports CheckSpelling(const std::string&, const LexicalWord*) const override { return {}; }
  std::string ReportText(const LexiconReport& report) const override {
    return report.description();
  }
};

TEST(LexiconChecker, LetsACheckerOfAnotherKindCheckSpellingsAndWriteReports) {
  const auto lenient = std::make_unique<LenientChecker>();
  LexiconChecker& checker = *lenient;
  ASSERT_TRUE(checker.Init(SmallDefinitions()));
  LexiconReports reports;
  LexicalWord word = Word("kata", {"k a1 . t a2"});
  word.AddSpelling("xx.1", "k?t@");
  checker.Check(word, &reports);
  EXPECT_THAT(Texts(reports), testing::Not(Contains(testing::HasSubstr("spelling definition"))));
  ASSERT_FALSE(Checker().Check(word, &reports));
  EXPECT_THAT(Texts(reports), Contains(testing::HasSubstr("Illegal characters in spelling")));
  LexiconReport report;
  report.set_description("illegal onset");
  report.set_part("s,t,r");
  EXPECT_EQ(checker.ReportText(report), "illegal onset");
}

}  // namespace
}  // namespace speech::tts
