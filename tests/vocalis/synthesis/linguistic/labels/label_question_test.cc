#include "vocalis/synthesis/linguistic/labels/label_question.h"

#include <gtest/gtest.h>

#include <random>

namespace speech::fenra::hmm {
namespace {

// A plain recursive glob matcher, the oracle for PattMatch.
bool Glob(const char* text, const char* pattern) {
  if (*pattern == '\0') return *text == '\0';
  if (*pattern == '*') return Glob(text, pattern + 1) || (*text != '\0' && Glob(text + 1, pattern));
  if (*text == '\0') return false;
  return (*pattern == '?' || *pattern == *text) && Glob(text + 1, pattern + 1);
}

TEST(PattMatchTest, MatchesWholeLabels) {
  const struct {
    const char* text;
    const char* pattern;
    bool matches;
  } kCases[] = {
      {"^h-e+l=/sA:1:", "*-e+*", true},
      {"^h-e+l=", "*-a+*", false},
      {"abc", "a?c", true},
      {"abc", "a*", true},
      {"abc", "*b", false},
      {"abc", "ab", false},
      {"", "**", true},
      {"", "*", true},
      {"a", "?", true},
      {"", "?", false},
      {"^h-e+l=/sA:1:", "*/sA:1:*", true},
      {"^h-e+l=/sA:1:", "^h-*+l=*", true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PattMatch(c.text, c.pattern), c.matches) << c.text << " " << c.pattern;
  }
}

TEST(PattMatchTest, AgreesWithAPlainMatcherOnRandomPatterns) {
  std::mt19937 random(7);
  const char kAlphabet[] = "ab-*?";
  for (int trial = 0; trial < 20000; ++trial) {
    std::string text;
    std::string pattern;
    for (int i = random() % 7; i > 0; --i) text += "ab-"[random() % 3];
    for (int i = random() % 7; i > 0; --i) pattern += kAlphabet[random() % 5];
    ASSERT_EQ(PattMatch(text.c_str(), pattern.c_str()), Glob(text.c_str(), pattern.c_str()))
        << '"' << text << "\" \"" << pattern << '"';
  }
}

TEST(PattMatchQuestionTest, AnswersWithItsFirstMatchingPattern) {
  const std::string label = "^h-e+l=/sA:1:";
  const PattMatchPredictee predictee(&label);
  PattMatchQuestion question;
  question.set_name("C-Vowel");
  EXPECT_FALSE(question.Answer(predictee));
  question.AddPattern("*-a+*");
  EXPECT_FALSE(question.Answer(predictee));
  question.AddPattern("*-e+*");
  EXPECT_TRUE(question.Answer(predictee));
  EXPECT_EQ(question.Name(), "C-Vowel");
}

}  // namespace
}  // namespace speech::fenra::hmm
