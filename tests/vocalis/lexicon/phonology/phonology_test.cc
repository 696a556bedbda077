#include "vocalis/lexicon/phonology/phonology.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/lexicon/small_language.h"
#include "vocalis/lexicon/phonology/utf8_utils_resource.h"

namespace speech::tts {
namespace {

using test_support::SmallDefinitions;
using test_support::SmallPhonology;
using ::testing::ElementsAre;

TEST(Phonology, BuildsItsTablesInAFixedOrder) {
  const Phonology& phonology = SmallPhonology();
  EXPECT_EQ(phonology.GetLocale(), "xx-YY");
  EXPECT_EQ(JoinPhonemes(phonology.GetLegalVowels()), "I1 a1 e1 i1 o1 I2 a2 e2 i2 o2 @0 I0");
  EXPECT_THAT(phonology.GetStresses(), ElementsAre(1, 2, 0));
  EXPECT_EQ(phonology.GetPhoneIds().at("@"), 0);
  EXPECT_EQ(phonology.GetPhoneIds().at("sil"), 13);
  EXPECT_EQ(phonology.GetPhoneIds().at("t"), 14);
  EXPECT_TRUE(phonology.GetPhonemeAlternatives().empty());

  Phonology with_fallback;
  ASSERT_TRUE(
      with_fallback.Init(SmallDefinitions("phoneme_fallback_map {phoneme:'N' group:'n k'}")));
  EXPECT_EQ(with_fallback.GetPhonemeAlternatives().size(), 15);
  EXPECT_THAT(with_fallback.GetPhonemeAlternatives().at("N"), ElementsAre("N", "n", "k"));
  EXPECT_THAT(with_fallback.GetPhonemeAlternatives().at("sil"), ElementsAre("sil"));
}

TEST(Phonology, RefusesContradictionsAndStartsAfreshWhenCleared) {
  const std::pair<const char*, const char*> cases[] = {
      {"phoneme_def { name: 'p' }", "Duplicate phoneme encountered: name: \"p\""},
      {"phoneme_def { name: 'sil' }", "Error: !(SetupPhoneIds(&phone_id_))"},
      {"onset { group: 'x' }", "Checking native onset clusters failed."},
      {"coda { group: 'p q' }", "Cluster definition contains illegal phonemes: p q"},
      {"foreign_coda { group: 'p x' }", "Checking foreign coda clusters failed."},
      {"wordid_definition: '('", "Failed to compile wordid_definition regex: ("},
      {"spelling_definition: '['", "Failed to compile spelling_definition regex: ["},
      {"stress_def { stress: 2 vowels: 'a' }",
       "Duplicate stress value found in stress definitions"},
      {"phoneme_def { name: 'u' vowel: true }", "Error: !(SetupVowelsAndStress( &stresses_,"},
      {"stress_def { stress: 3 vowels: 'p' }", "not found in phoneme definitions: p"},
      {"compound_merge_rules { original: 't . t' replacement: 'a .' }", "a single space: a"},
      {"phoneme_fallback_map [{phoneme: 'p' group: 't'}, {phoneme: 'p' group: 'k'}]",
       "Two groups of phoneme alternatives found for p"},
  };
  Phonology phonology;
  for (const auto& [more, message] : cases) {
    host::LogCapture log;
    phonology.Clear();
    EXPECT_FALSE(phonology.Init(SmallDefinitions(more))) << more;
    EXPECT_TRUE(log.Contains(message)) << more;
  }

  host::LogCapture log;
  phonology.Clear();
  EXPECT_TRUE(phonology.Init(SmallDefinitions(
      "permitted_rhyme { vowel: 'o' } compound_merge_rules { original: 't' replacement: '.' }")));
  EXPECT_TRUE(log.Contains("Vowel 'o' appears in both banned and permitted rhyme lists."));
  EXPECT_TRUE(log.Contains("Original should have a syllable boundary: t"));
  EXPECT_EQ(phonology.GetLegalVowels(), SmallPhonology().GetLegalVowels());
}

TEST(Phonology, JudgesClusters) {
  const Phonology& phonology = SmallPhonology();
  EXPECT_TRUE(phonology.IsLegalOnset({}, false));
  EXPECT_TRUE(phonology.IsLegalOnset({"k", "r"}, false));
  EXPECT_TRUE(phonology.IsLegalOnset({"s", "t", "r"}, false));
  EXPECT_FALSE(phonology.IsLegalOnset({"s", "t", "l"}, true));
  EXPECT_FALSE(phonology.IsLegalOnset({"k", ""}, true));
  EXPECT_FALSE(phonology.IsLegalOnset({"p", "s"}, false));
  EXPECT_TRUE(phonology.IsLegalOnset({"p", "s"}, true));
  EXPECT_TRUE(phonology.IsLegalCoda({"n", "t"}, false));
  EXPECT_FALSE(phonology.IsLegalCoda({"t", "n"}, true));
}

TEST(Phonology, JudgesRhymesWithinAndAcrossSyllables) {
  Phonology phonology;
  ASSERT_TRUE(phonology.Init(SmallDefinitions(
      "banned_rhyme { vowel: 'e' coda: ['t', ''] ignore_syllabification: false }")));
  const std::pair<const char*, bool> cases[] = {
      {"i1 n", true},  {"i1 t", false},    {"i1", true},         {"i1 . t a2", false},
      {"o1 t", true},  {"o1 k", false},    {"o1 . k a2", false}, {"o1 n . k a2", true},
      {"e1 t", false}, {"e1 . a2", false}, {"e1 . t a2", true},
  };
  for (const auto& [text, legal] : cases) {
    const LexicalPronunciation word = test_support::SmallPronunciation(text);
    const LexicalSyllable* next = word.NumSyllables() > 1 ? &word.GetSyllable(1) : nullptr;
    EXPECT_EQ(phonology.IsLegalSyllableRhyme(word.GetSyllable(0), next), legal) << text;
  }
}

TEST(Phonology, SplitsStressAndClassesSonorantContexts) {
  std::string token = "a12";
  int stress = 7;
  EXPECT_TRUE(Phonology::SplitStress(&token, &stress));
  EXPECT_EQ(token + std::to_string(stress), "a2");
  token = "3r";
  EXPECT_TRUE(Phonology::SplitStress(&token, &stress));
  EXPECT_EQ(token + std::to_string(stress), "r-1");
  token = "";
  EXPECT_FALSE(Phonology::SplitStress(&token, &stress));

  const char* const cases[][3] = {{"", "n", "n"},  {"a", "l", "l"}, {"r", "a", "v"},
                                  {"n", "a", "0"}, {"a", "t", "0"}, {"a", "", "0"}};
  for (const auto& [previous, next, context] : cases) {
    EXPECT_EQ(SmallPhonology().SonorantContext(previous, next), context) << previous << next;
  }
}

TEST(PhonologyResource, IsBuiltFromAFileAndLendsItsLanguage) {
  test_support::VoiceFolder voice;
  const sarno::Res failure = BuildPhonology(&voice, SmallDefinitions("onset { group: 'q' }"));
  EXPECT_EQ(failure.code(), sarno::kStatusInvalidParams);
  EXPECT_EQ(failure.message(), "Failed to initialize phonology");

  ASSERT_TRUE(BuildPhonology(&voice).ok());
  EXPECT_TRUE(voice.Get<Phonology>("phonology").IsVowel("a"));
  const char kParams[] = "[speech.tts.Utf8UtilsResourceParams.id] { phonology_ref: 'phonology' }";
  ASSERT_TRUE(voice.Build("Utf8UtilsResource", kParams).ok());
  EXPECT_EQ(voice.Get<Utf8UtilsResource>("Utf8UtilsResource").language(), "xx");
}

}  // namespace
}  // namespace speech::tts
