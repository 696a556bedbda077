// Entries for words from the user lexicon, the system lexicon or generation, written out as
// syllables and phonemes.
#include "vocalis/modules/pronounce/pronounce.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/lexicon/g2p_model.h"
#include "tests/vocalis/modules/english_system.h"

namespace speech::fenra {
namespace {

using test_support::FromText;
using testing::ElementsAre;
using testing::HasSubstr;

// Reads each letter as one English phoneme.
std::string EnglishG2pModel() {
  std::string phonemes;
  for (const std::string& name : samples::EnglishVowels()) phonemes += name + " ";
  for (const std::string& name : samples::EnglishConsonants()) phonemes += name + " ";
  return test_support::G2pModelFile(
      {{"a", "ae"}, {"i", "ay"}, {"t", "t"}, {"k", "k"}, {"z", "z"}, {"o", "ow"}}, phonemes);
}

class Pronouncing : public testing::Test {
 protected:
  Pronouncing() { english_.folder().Write("g2p.fst", EnglishG2pModel()); }

  // The module "pronounce", set up from a project with the further keys.
  std::unique_ptr<TTSModule> Module(const std::vector<std::pair<std::string, std::string>>& keys) {
    return english_.Module("pronounce", english_.Project(keys));
  }

  EnglishSystem english_;
};

// An utterance of words, each given as text.
ModuleUtterance Words(const std::string& words) {
  return ModuleUtterance(FromText<UtteranceP>(words));
}

TEST_F(Pronouncing, WritesTheVariantOfTheEntryAsSyllablesAndPhonemes) {
  const std::unique_ptr<TTSModule> module = Module({});
  ModuleUtterance utterance =
      Words("words { id: 'sil' variant: 'en-US.0' } words { id: 'seven' variant: 'en-US.0' }");
  ASSERT_TRUE(module->Process(&utterance));
  const UtteranceP& message = utterance.message();
  EXPECT_THAT(WordsWithPhonemes(message), ElementsAre("sil: sil", "seven: s eh . v ah n"));
  EXPECT_THAT(message.syllables(0),
              test_support::EqualsText("parent: 0 first_daughter: 0 last_daughter: 0 stress: -1"));
  EXPECT_EQ(message.syllables(1).stress(), 1);
  EXPECT_EQ(message.syllables(2).stress(), 0);
  EXPECT_EQ(message.syllables(2).parent(), 1);
  EXPECT_EQ(message.phonemes(3).parent(), 2);
  EXPECT_FALSE(message.phonemes(0).has_vowel());
  EXPECT_TRUE(message.phonemes(2).vowel());
  EXPECT_EQ(message.words(0).lexical_syntax(), tts::LexiconProto::Entry::SILENCE);

  EngineLogCapture log;
  ASSERT_TRUE(module->Process(&utterance));
  EXPECT_THAT(log.Take(), HasSubstr("Utterance already has phonemes, skipping pronounce module"));
  EXPECT_EQ(utterance.message().phonemes_size(), 6);
}

TEST_F(Pronouncing, TakesTheUserLexiconFirst) {
  const std::unique_ptr<TTSModule> module = Module({});
  ModuleUtterance utterance = Words(
      "words { id: 'dog' variant: 'en-US.0' spelling: 'dog' }"
      " words { type: EXL id: 'zebra' variant: 'en-US.0' spelling: 'zebra' }"
      " words { type: EXL id: 'cat' variant: 'en-US.0' spelling: 'cat' }");
  ASSERT_TRUE(utterance.user_lexicon().LoadFromProto(FromText<tts::LexiconProto>(
      "header: '' legal_vowels: 'ow1 eh1'"
      " w { id: 'dog' c: '' s { id: 'en.0' v: 'dog' } p { id: 'en-US.0' v: 'd ow1 g' } }"
      " w { id: 'zebra_1' c: '' s { id: 'en.0' v: 'zebra' } p { id: 'en-US.0' v: 'z eh1 b' } }")));
  ASSERT_TRUE(module->Process(&utterance));
  // "cat" is known to the system lexicon, but an EXL word is not looked up there by id.
  EXPECT_THAT(WordsWithPhonemes(utterance.message()),
              ElementsAre("dog: d ow g", "zebra: z eh b", "cat: sil"));
}

TEST_F(Pronouncing, GeneratesWordsThatNoLexiconKnows) {
  const std::unique_ptr<TTSModule> module = Module({{"G2pFstFile", "g2p.fst"}});
  ModuleUtterance utterance = Words(
      "words { type: EXL variant: 'en-US.0' spelling: 'o' }"
      " words { type: EXL variant: 'en-US.0' spelling: 'i' }"
      " words { type: EXL id: 'q' variant: 'en-US.0' spelling: 'q' }");
  EngineLogCapture log;
  ASSERT_TRUE(module->Process(&utterance));
  EXPECT_THAT(WordsWithPhonemes(utterance.message()), ElementsAre("o: ow", "i_exl: ay", "q: sil"));
  EXPECT_THAT(log.Take(), HasSubstr("G2P failed for [q]"));
}

TEST_F(Pronouncing, GivesUnknownWordsSilenceWithoutAModel) {
  const std::unique_ptr<TTSModule> module = Module({});
  ModuleUtterance utterance =
      Words("words { type: EXL id: 'kato' variant: 'en-US.0' spelling: 'kato' }");
  ASSERT_TRUE(module->Process(&utterance));
  EXPECT_THAT(WordsWithPhonemes(utterance.message()), ElementsAre("kato: sil"));
}

TEST_F(Pronouncing, StopsAtAVariantThatTheEntryLacks) {
  const std::unique_ptr<TTSModule> module = Module({});
  ModuleUtterance utterance = Words(
      "words { id: 'cat' variant: 'en-US.0' } words { id: 'dog' variant: 'en-GB.0' }"
      " words { id: 'cat' variant: 'en-US.0' }");
  EngineLogCapture log;
  EXPECT_FALSE(module->Process(&utterance));
  const std::string lines = log.Take();
  EXPECT_THAT(lines, HasSubstr("[pronounce.cc:"));
  EXPECT_THAT(lines, HasSubstr("Requested variant en-GB.0 not found in word dog"));
  EXPECT_EQ(utterance.message().syllables_size(), 1);
}

TEST_F(Pronouncing, RefusesAModelThatDoesNotOpenOrLoad) {
  english_.folder().Write("broken.fst", "not a model");
  // A file that does not open is the module's to report; a model that does not load, the model's.
  for (const auto& [file, module_line, model_line] :
       {std::tuple{"absent.fst", "Couldn't open g2p_fst [", ""},
        std::tuple{"broken.fst", "", "FST not loaded from file!"}}) {
    const std::unique_ptr<TTSModule> module =
        ModuleRegistry::Create("pronounce", english_.system());
    EngineLogCapture log;
    host::LogCapture model_log;
    EXPECT_FALSE(module->Init(english_.Project({{"g2p_fst", file}, {"G2pFstFile", "g2p.fst"}})));
    const std::string lines = log.Take();
    EXPECT_EQ(lines.empty(), *module_line == '\0') << file;
    EXPECT_THAT(lines, HasSubstr(module_line)) << file;
    EXPECT_TRUE(*model_line == '\0' || model_log.Contains(model_line)) << file;
  }
}

// A model that reads nothing and says when it is deleted.
class WatchedG2p : public tts::G2p {
 public:
  explicit WatchedG2p(bool* deleted) : deleted_(deleted) {}
  ~WatchedG2p() override { *deleted_ = true; }
  bool Generate(const std::string&, tts::Phonemes*, int) const override { return false; }

 private:
  bool* deleted_;
};

TEST_F(Pronouncing, DeletesAnOwnedGeneratorUnlessItIsLentAgain) {
  bool deleted = false;
  auto generator =
      std::make_unique<tts::PronunciationGenerator>(std::make_unique<WatchedG2p>(&deleted));
  const tts::PronunciationGenerator* lent = generator.get();
  Pronounce pronounce;
  pronounce.Setup(&english_.phonology(), &english_.lexicon(), std::move(generator));
  pronounce.Setup(&english_.phonology(), &english_.lexicon(), lent);
  EXPECT_FALSE(deleted);
  pronounce.Setup(&english_.phonology(), &english_.lexicon(),
                  static_cast<const tts::PronunciationGenerator*>(nullptr));
  EXPECT_FALSE(deleted);
  delete lent;  // The caller took it back.
  EXPECT_TRUE(deleted);

  deleted = false;
  pronounce.Setup(
      &english_.phonology(), &english_.lexicon(),
      std::make_unique<tts::PronunciationGenerator>(std::make_unique<WatchedG2p>(&deleted)));
  pronounce.Setup(&english_.phonology(), &english_.lexicon(),
                  std::unique_ptr<const tts::PronunciationGenerator>());
  EXPECT_TRUE(deleted);
}

}  // namespace
}  // namespace speech::fenra
