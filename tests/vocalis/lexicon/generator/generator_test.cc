#include "vocalis/lexicon/generator/pronunciation_generator.h"

#include <gmock/gmock.h>

#include <map>

#include "platform/android/host_log.h"
#include "tests/support/files/test_files.h"
#include "tests/support/lexicon/g2p_model.h"
#include "tests/support/lexicon/small_language.h"
#include "vocalis/lexicon/g2p/fst_g2p.h"

namespace speech::tts {
namespace {

using test_support::SmallDefinitions;
using test_support::SmallPhonology;
using ::testing::ElementsAre;
using ::testing::Pair;

std::unique_ptr<Syllabify> SmallSyllabify() {
  auto syllabify = std::make_unique<Syllabify>();
  CHECK(syllabify->InitFromDefinitions(SmallDefinitions()));
  return syllabify;
}

std::string Syllabified(const std::string& phonemes, bool* complete = nullptr) {
  LexicalPronunciation pronunciation(&SmallPhonology().GetLegalVowels());
  const bool result =
      SmallSyllabify()->SyllabifyPhonemes(SplitAtSpaces(phonemes), false, &pronunciation);
  if (complete) *complete = result;
  return pronunciation.ToString();
}

TEST(Syllabify, GivesEachVowelTheLongestLegalOnset) {
  const std::pair<const char*, const char*> cases[] = {
      {"k a t a", "k a . t a"},
      {"a s t r a", "a . s t r a"},
      {"a1 n t a2", "a1 n . t a2"},
      {"a N a", "a N . a"},  // N begins no syllable.
      {"N a", "a"},
      {"a e s", "a . e s"},
  };
  for (const auto& [phonemes, syllables] : cases) {
    bool complete;
    EXPECT_EQ(Syllabified(phonemes, &complete), syllables) << phonemes;
    EXPECT_TRUE(complete) << phonemes;
  }
  bool complete;
  Syllabified("l t a", &complete);
  EXPECT_FALSE(complete);
  Syllabified("p s t", &complete);
  EXPECT_FALSE(complete);
}

TEST(Syllabify, InsertsTheLegalizingVowelWhereConsonantsCannotBeSplit) {
  const std::pair<const char*, const char*> cases[] = {
      {"k a t a", "k a t a"},
      {"k t r a", "@ k t r a"},
      {"p s t", "@ p s @ t"},
      // r l is no onset, so r closes the syllable before, though it is no coda either.
      {"a r l a", "a r l a"},
      {"a s p t", "a s p @ t"},
  };
  for (const auto& [phonemes, legal] : cases) {
    EXPECT_EQ(JoinPhonemes(SmallSyllabify()->LegalizePhonemes(SplitAtSpaces(phonemes), false)),
              legal)
        << phonemes;
  }
}

// Gives the phonemes listed for a spelling, and none for any other.
class ListedG2p : public G2p {
 public:
  explicit ListedG2p(std::map<std::string, std::string> listed) : listed_(std::move(listed)) {}

  bool Generate(const std::string& spelling, Phonemes* phonemes, int) const override {
    const auto found = listed_.find(spelling);
    *phonemes = found == listed_.end() ? Phonemes() : SplitAtSpaces(found->second);
    return true;
  }

 private:
  std::map<std::string, std::string> listed_;
};

std::unique_ptr<PronunciationGenerator> SmallGenerator(std::unique_ptr<G2p> g2p) {
  auto generator = std::make_unique<PronunciationGenerator>(std::move(g2p));
  auto assigner = std::make_unique<DefaultStressAssigner>();
  CHECK(assigner->Init(SmallDefinitions()));
  CHECK(generator->Init(SmallDefinitions(), SmallSyllabify(), std::move(assigner)));
  return generator;
}

// The spelling and the pronunciation of the word made, or "failed".
std::string Generated(const PronunciationGenerator& generator, const std::string& spelling,
                      const std::string& with_stress = "") {
  LexicalWord word(&SmallPhonology().GetLegalVowels());
  if (!generator.Generate(spelling, with_stress, &word)) return "failed";
  EXPECT_EQ(word.GetC(), "G2P generated");
  EXPECT_THAT(word.spellings(), ElementsAre(Pair("xx.0", testing::_)));
  EXPECT_EQ(word.pronunciations().size(), 1);
  return word.GetSpelling() + " /" + word.GetPronunciation("xx-YY.0")->ToString() + "/";
}

TEST(PronunciationGenerator, MakesAStressedWordOfOneSpellingAndOnePronunciation) {
  const auto generator =
      SmallGenerator(std::make_unique<ListedG2p>(std::map<std::string, std::string>{
          {"kata", "k a t a"}, {"kata'", "k a t a"}, {"ktra", "k t r a"}}));
  EXPECT_EQ(Generated(*generator, "kata"), "kata /k a1 . t a2/");
  EXPECT_EQ(Generated(*generator, "kata_past"), "kata /k a1 . t a2/");
  EXPECT_EQ(Generated(*generator, "ktra"), "ktra /@0 k . t r a1/");  // Repaired.
  EXPECT_EQ(Generated(*generator, "kata", "kata'"), "kata /k a0 . t a1/");
  EXPECT_EQ(Generated(*generator, "ka`ta'", "ka`ta'"), "kata /k a2 . t a1/");

  // The second primary mark stays, and the marks of the stressed spelling are refused.
  host::LogCapture log;
  EXPECT_EQ(Generated(*generator, "ka'ta'", "ka'ta'"), "kata' /k a1 . t a2/");
  EXPECT_TRUE(
      log.Contains("Only one primary stress is allowed while spelling ka'ta' contains two."));
}

TEST(PronunciationGenerator, RefusesWhatItCannotRepair) {
  const auto generator = SmallGenerator(std::make_unique<ListedG2p>(
      std::map<std::string, std::string>{{"oka", "o k a"}, {"arla", "a r l a"}}));
  host::LogCapture log;
  EXPECT_EQ(Generated(*generator, "oka"), "failed");
  EXPECT_TRUE(log.Contains("G2P produced an illegal pronunciation!"));
  EXPECT_TRUE(log.Contains(
      "\tpronunciation error: Illegal post-vocalic context [ok] found in /o . k a/\n"));
  // Legalising leaves the r that can close no syllable, so the check refuses it.
  EXPECT_EQ(Generated(*generator, "arla"), "failed");
  EXPECT_TRUE(log.Contains("\tpronunciation error: illegal coda [r] found in /a r . l a/\n"));
  EXPECT_EQ(Generated(*generator, "??"), "failed");
  EXPECT_TRUE(log.Contains("G2P failed to generate any phonemes for spelling: ??"));

  LexicalWord word;
  EXPECT_FALSE(PronunciationGenerator(nullptr).Generate("kata", &word));
  EXPECT_TRUE(log.Contains("Tried to call unitialized PronunciationGenerator"));
  EXPECT_TRUE(word.pronunciations().empty());
}

// A generator that makes every word the same way, reached through the base class.
class FixedGenerator : public PronunciationGenerator {
 public:
  FixedGenerator() : PronunciationGenerator(nullptr) {}

  bool Generate(const std::string& spelling, const std::string&, LexicalWord* word) const override {
    word->SetId(spelling);
    return true;
  }
  using PronunciationGenerator::Generate;
};

TEST(PronunciationGenerator, LetsAGeneratorOfAnotherKindMakeTheWord) {
  const std::unique_ptr<PronunciationGenerator> generator = std::make_unique<FixedGenerator>();
  LexicalWord word;
  EXPECT_TRUE(generator->Generate("kata", &word));
  EXPECT_EQ(word.GetId(), "kata");
  EXPECT_TRUE(generator->Generate("kota", "ko'ta", &word));
  EXPECT_EQ(word.GetId(), "kota");
}

TEST(PronunciationGenerator, DecodesThroughAModel) {
  std::vector<test_support::G2pReading> readings;
  for (const char* letter : {"k", "a", "t", "o"}) readings.push_back({letter, letter});
  auto g2p = std::make_unique<FstG2p>();
  ASSERT_TRUE(g2p->Load(test_support::OpenBytes(test_support::G2pModelFile(readings)).get(),
                        SmallPhonology()));
  const auto generator = SmallGenerator(std::move(g2p));
  EXPECT_EQ(Generated(*generator, "tako"), "tako /t a1 . k o2/");
}

TEST(PronunciationGeneratorResource, StandsOnAPhonologyAndAModelFile) {
  constexpr char kParams[] =
      "[speech.tts.PronunciationGeneratorResourceParams.id] {"
      "  phonology_ref: 'phonology' fst_g2p_data_source { path: 'g2p' } }";
  test_support::VoiceFolder voice;
  EXPECT_EQ(voice.Build("PronunciationGenerator", kParams).code(),
            sarno::kStatusResourceNotDefined);
  ASSERT_TRUE(test_support::BuildPhonology(&voice).ok());
  host::LogCapture log;
  EXPECT_EQ(voice.Build("PronunciationGenerator", kParams).message(),
            "Cannot open \"g2p\" for reading");
  voice.Write("g2p", "no model");
  EXPECT_EQ(voice.Build("PronunciationGenerator", kParams).message(),
            "Failed to load G2P from \"g2p\"");

  voice.Write("g2p", test_support::G2pModelFile({{"t", "t"}, {"a", "a"}}));
  ASSERT_TRUE(voice.Build("PronunciationGenerator", kParams).ok());
  EXPECT_EQ(Generated(voice.Get<PronunciationGenerator>("PronunciationGenerator"), "tata"),
            "tata /t a1 . t a2/");
}

}  // namespace
}  // namespace speech::tts
