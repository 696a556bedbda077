#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/lexicon/small_language.h"
#include "vocalis/lexicon/stress/spelling_stress.h"
#include "vocalis/lexicon/stress/stress_assigner.h"

namespace speech::tts {
namespace {

using test_support::SmallDefinitions;
using test_support::SmallPhonology;
using test_support::SmallPronunciation;
using ::testing::ElementsAre;

// The small language's vowels a e i o take primary or secondary stress, @ none, and I any.
LexicalPronunciation Unstressed(const std::string& text) {
  LexicalPronunciation pronunciation = SmallPronunciation(text);
  for (int i = 0; i < pronunciation.NumSyllables(); ++i) {
    pronunciation.GetSyllable(i).SetStress(kNoStress);
  }
  return pronunciation;
}

// Runs the assigner of the small language, with `more` merged into its definitions.
std::string Stressed(const std::string& text, const std::string& spelling = "",
                     const std::string& more = "") {
  DefaultStressAssigner assigner;
  CHECK(assigner.Init(SmallDefinitions(more)));
  LexicalPronunciation output(&SmallPhonology().GetLegalVowels());
  if (!assigner.AssignStress(Unstressed(text), spelling, &output)) return "failed";
  return output.ToString();
}

TEST(StressAssigner, MakesTheFirstSyllablePrimaryAndTheRestSecondary) {
  LexicalPronunciation output;
  ASSERT_TRUE(StressAssigner().AssignStress(Unstressed("k a1 . t e1 . p o1"), "", &output));
  EXPECT_THAT(output.GetSyllableStresses(), ElementsAre(1, 2, 2));
  // The syllables are copied into the output, which keeps its own (here no) legal vowels.
  std::string error;
  EXPECT_FALSE(output.FromString("k a1", &error));
}

TEST(DefaultStressAssigner, StressesTheFirstStressableVowelWithoutAnotherRule) {
  EXPECT_EQ(Stressed("k a1 . t e1"), "k a1 . t e2");
  EXPECT_EQ(Stressed("t @0 . k a1 . p e1"), "t @0 . k a1 . p e2");
  // I may go either way: it takes the primary stress only when no other vowel can.
  EXPECT_EQ(Stressed("p I0 . t a1"), "p I0 . t a1");
  EXPECT_EQ(Stressed("p I0 t . k I0 s"), "p I1 t . k I0 s");
}

TEST(DefaultStressAssigner, FollowsTheStressLettersOfTheSpelling) {
  const std::string letters = "orthographic_stress_letters: 'o'";
  // Two stressable letters before the o: the third vowel.
  EXPECT_EQ(Stressed("k a1 . t e1 . p o1", "kateop", letters), "k a2 . t e2 . p o1");
  EXPECT_EQ(Stressed("p o1 . t a1", "pota", letters), "p o1 . t a2");
  // The spelling has more vowels before its o than the pronunciation has syllables.
  EXPECT_EQ(Stressed("k a1 . t e1", "aeo", letters), "k a1 . t e2");
  EXPECT_EQ(Stressed("k a1 . t e1", "kate", letters), "k a1 . t e2");
}

TEST(DefaultStressAssigner, FollowsTheFirstTriggerThatMatches) {
  const std::string triggers =
      "primary_stress_triggers { ends_with: ['s', 'n'] }"
      "primary_stress_triggers { starts_with: 'k' ends_with: 'n' }";
  // Entry 0 stresses the last syllable of a word that ends in s or n, entry 1 the second vowel of
  // one that starts with k.
  EXPECT_EQ(Stressed("k a1 . t o1 . p e1 n", "", triggers), "k a2 . t o2 . p e1 n");
  EXPECT_EQ(Stressed("k a1 . t o1 . p e1 s", "", triggers), "k a2 . t o2 . p e1 s");
  EXPECT_EQ(Stressed("k a1 . t o1 . p e1", "", triggers), "k a2 . t o1 . p e2");
  EXPECT_EQ(Stressed("t a1 . p o1 . l e1", "", triggers), "t a1 . p o2 . l e2");
  // The second vowel from the start cannot be stressed, so the default rule decides.
  EXPECT_EQ(Stressed("k a1 . t @0", "", triggers), "k a1 . t @0");
}

TEST(DefaultStressAssigner, TakesAPrimaryMarkingVowelForTheStress) {
  // A is a vowel that only primary stress allows; a later A stands for a.
  PhonologyDefinitions definitions = SmallDefinitions(
      "phoneme_def { name: 'A' vowel: true } phoneme_def { name: 'B' vowel: true }");
  definitions.mutable_stress_def(0)->set_vowels("o e a i I A B");
  DefaultStressAssigner assigner;
  ASSERT_TRUE(assigner.Init(definitions));
  Phonemes stressed;
  ASSERT_TRUE(
      assigner.AssignStressToTokens({"t", "e", ".", "k", "A", ".", "p", "A"}, "", &stressed));
  EXPECT_EQ(JoinPhonemes(stressed), "t e2 . k A1 . p a2");

  host::LogCapture log;
  EXPECT_FALSE(assigner.AssignStressToTokens({"k", "A", ".", "p", "B"}, "", &stressed));
  EXPECT_TRUE(
      log.Contains("Multiple primary marking phonemes found in k A p B, unable to normalize."));
}

TEST(DefaultStressAssigner, RefusesAPronunciationWithoutVowels) {
  host::LogCapture log;
  DefaultStressAssigner assigner;
  ASSERT_TRUE(assigner.Init(SmallDefinitions()));
  Phonemes stressed;
  EXPECT_FALSE(assigner.AssignStressToTokens({"p", "s", "t"}, "pst", &stressed));
  EXPECT_TRUE(log.Contains("No primary stress assigned to: p s t, spelling: pst"));
  EXPECT_TRUE(log.Contains("No vowels found for pron: p s t in stress asignnent!"));
}

TEST(DefaultStressAssigner, FailsWithoutItsPhonology) {
  host::LogCapture log;
  EXPECT_FALSE(DefaultStressAssigner().Init(SmallDefinitions("phoneme_def { name: 'p' }")));
}

TEST(SpellingStress, FindsTheVowelLetterBeforeEachMark) {
  const PhonologyDefinitions definitions = SmallDefinitions();
  std::vector<std::string> letters;
  std::vector<int> syllables;
  EXPECT_TRUE(FindStressMarks(definitions, "ca'fe", "'", &letters, &syllables));
  EXPECT_THAT(letters, ElementsAre("a"));
  EXPECT_THAT(syllables, ElementsAre(0));
  EXPECT_TRUE(FindStressMarks(definitions, "e`ta`pe", "`", &letters, &syllables));
  EXPECT_THAT(letters, ElementsAre("e", "a"));
  EXPECT_THAT(syllables, ElementsAre(0, 1));
  EXPECT_FALSE(FindStressMarks(definitions, "'cafe", "'", &letters, &syllables));
  EXPECT_FALSE(FindStressMarks(definitions, "cafe", "'", &letters, &syllables));

  std::string letter;
  int syllable;
  EXPECT_TRUE(GetStressedVowel(definitions, "kate'", &letter, &syllable));
  EXPECT_EQ(letter, "e");
  EXPECT_EQ(syllable, 1);
  EXPECT_FALSE(GetStressedVowel(definitions, "ka`te", &letter, &syllable));
}

TEST(SpellingStress, StressesTheMarkedSyllablesAndUndoesTheirReduction) {
  const PhonologyDefinitions definitions = SmallDefinitions(
      "vowel_phoneme_reduction { vowel_letter: 'e' stressed_phoneme: 'i' unstressed_phoneme: 'a' }"
      "vowel_phoneme_reduction { vowel_letter: 'e' stressed_phoneme: 'e' unstressed_phoneme: '@' "
      "}");
  LexicalPronunciation pronunciation = SmallPronunciation("k a1 . f @0 . t o2");
  ASSERT_TRUE(ApplySpellingStress(definitions, "ka`fe'to", &pronunciation));
  EXPECT_EQ(pronunciation.ToString(), "k a2 . f e1 . t o0");

  host::LogCapture log;
  EXPECT_FALSE(ApplySpellingStress(definitions, "ka'fe'", &pronunciation));
  EXPECT_TRUE(
      log.Contains("Only one primary stress is allowed while spelling ka'fe' contains two."));
  EXPECT_FALSE(ApplySpellingStress(definitions, "kafe", &pronunciation));
  EXPECT_EQ(pronunciation.ToString(), "k a2 . f e1 . t o0");
  // The mark lies beyond the last syllable, after the others have lost their stress.
  LexicalPronunciation two_syllables = SmallPronunciation("k a1 . f e2");
  EXPECT_FALSE(ApplySpellingStress(definitions, "kafeto'", &two_syllables));
  EXPECT_THAT(two_syllables.GetSyllableStresses(), ElementsAre(0, 0));
}

}  // namespace
}  // namespace speech::tts
