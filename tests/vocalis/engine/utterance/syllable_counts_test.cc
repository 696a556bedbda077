#include "vocalis/engine/utterance/syllable_counts.h"

#include <string>
#include <vector>

#include "tests/support/messages/messages.h"
#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/engine/utterance/word_classes.h"
#include "vocalis/schemas/textnorm/homograph_definitions.pb.h"

namespace speech::tts {
namespace {

using test_support::FromText;

// Each word is its pronunciation, after a '*' when it is prominent; "sil" is a silence.
LinguisticStructure Pronounced(const std::vector<std::string>& words) {
  Utterance utterance;
  LinguisticStructureHelper helper(&utterance);
  for (const std::string& text : words) {
    Word* word = helper.AppendWordWithoutLinks();
    word->set_id(text);
    if (text[0] == '*') *word->mutable_prominence() = FromText<Prominence>("prominence_level: 1");
    helper.SetWordPronunciation(text, word);
  }
  return utterance.linguistic();
}

// One digit for each syllable.
template <typename Count>
std::string Digits(const LinguisticStructure& structure, Count count) {
  std::string digits;
  for (const Syllable& syllable : structure.syllables()) digits += std::to_string(count(&syllable));
  EXPECT_EQ(count(nullptr), 0);
  return digits;
}

// Stress of the syllables:  - 1 0 0 1 2 0 - 0 1 -   of which the second 1 is accented.
const std::vector<std::string> kTwoPhrases = {"sil", "a1.a0", "*a0.a1.a2", "a0",
                                              "sil", "a0.a1", "sil"};

TEST(SyllableCounts, StressesAreCountedWithinThePhrase) {
  const LinguisticStructure structure = Pronounced(kTwoPhrases);
  PhonologyDefinitions definitions;
  definitions.add_primary_stress(PRIMARY);
  definitions.add_secondary_stress(SECONDARY);

  const struct {
    decltype(&SyllablesToNextStressed) count;
    const char* stressed;
    const char* accented;
  } kCases[] = {
      {SyllablesToPreviousStressed, "00123110000", "00000120000"},
      {SyllablesToNextStressed, "03211000100", "03210000000"},
      {PrecedingStressedInPhrase, "00111230000", "00000110000"},
      {SucceedingStressedInPhrase, "02221000100", "01110000000"},
  };
  for (const auto& c : kCases) {
    for (const bool accented_only : {false, true}) {
      const auto count = [&](const Syllable* syllable) {
        return c.count(accented_only, structure, syllable, definitions);
      };
      EXPECT_EQ(Digits(structure, count), accented_only ? c.accented : c.stressed);
    }
  }
}

std::string FootDistances(bool previous, bool left, const std::vector<std::string>& words) {
  const LinguisticStructure structure = Pronounced(words);
  return Digits(structure, [&](const Syllable* syllable) {
    return SyllablesToFootBoundary(previous, left, structure, syllable);
  });
}

TEST(SyllableCounts, FeetEndAtSilencesAndProminentWords) {
  EXPECT_EQ(FootDistances(true, true, kTwoPhrases), "00101230010");
  EXPECT_EQ(FootDistances(true, false, kTwoPhrases), "00123400010");
  EXPECT_EQ(FootDistances(false, true, kTwoPhrases), "01032100100");
  EXPECT_EQ(FootDistances(false, false, kTwoPhrases), "04321000100");
}

TEST(SyllableCounts, AFootWithoutABoundaryEndsWithTheWords) {
  for (const bool previous : {false, true}) {
    for (const bool left : {false, true}) {
      EXPECT_EQ(FootDistances(previous, left, {"a1.a0", "a1"}), "000");
    }
  }
}

TEST(WordClasses, NeighboursSkipStopWordsAndWordsWithoutSpelling) {
  const auto structure = FromText<LinguisticStructure>(R"(
    words { spelling: "read" syntax { category: "VERB" } }
    words { spelling: "the" syntax { category: "DET" } }
    words { id: "sil" }
    words { spelling: "lead" })");
  HomographDefinition rule;
  rule.add_stop_word("the");
  EXPECT_EQ(NearestWordNotIn(structure, 3, -1, rule), &structure.words(0));
  EXPECT_EQ(NearestWordNotIn(structure, 0, 1, rule), &structure.words(3));
  EXPECT_EQ(NearestWordNotIn(structure, 3, 1, rule), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(IsContentWord(structure.words(i)), i == 0);
}

}  // namespace
}  // namespace speech::tts
