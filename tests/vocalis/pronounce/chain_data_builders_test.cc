// The builders of the data that the pronunciation chains read: affixes, Finnish sandhi and the
// learned grapheme-to-phoneme model.
#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/lexicon/g2p_model.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/voice_folder/voice_folder.h"
#include "vocalis/pronounce/chain/g2p_mappers.h"

namespace speech::tts {
namespace {

TEST(ChainDataBuilders, ReportWhatTheyCannotOpenOrRead) {
  test_support::VoiceFolder voice;
  ASSERT_TRUE(test_support::BuildPhonology(&voice).ok());
  voice.Write("junk", "affix {");
  voice.Write("bad_rules", "suffix_rule {");
  voice.Write("words", "");
  struct Case {
    const char* classname;
    std::string params;
    int code;
    const char* message;
  };
  const std::string affixes = "[speech.tts.AffixWordSplitterResourceParams.id] ";
  const std::string sandhi = "[speech.tts.FinnishSandhiResourceParams.id] ";
  const std::string learned = "[speech.tts.LearnedFstG2pMapperResourceParams.id] ";
  const Case cases[] = {
      {"AffixWordSplitter", "", sarno::kStatusInvalidParams, "Invalid resource params!"},
      {"AffixWordSplitter", affixes + "{}", sarno::kStatusInvalidParams,
       "Cannot open \"\" for reading"},
      // The path as written, not joined with the data directory.
      {"AffixWordSplitter", affixes + "{ affixes_data_source { path: 'sub/affixes' } }",
       sarno::kStatusInvalidParams, "Cannot open \"sub/affixes\" for reading"},
      {"AffixWordSplitter", affixes + "{ affixes_data_source { path: 'junk' } }", -1, ""},
      {"FinnishSandhi2", sandhi + "{ rules_file { path: 'words' } }", sarno::kStatusInvalidParams,
       "Failed to FinnishSandhi's exception_words_file!"},
      {"FinnishSandhi2",
       sandhi + "{ rules_file { path: 'bad_rules' } exception_words_file { path: 'words' }"
                " glottalizing_words_file { path: 'words' } }",
       sarno::kStatusInvalidParams, ""},
      {"LearnedFstG2pMapper", learned + "{ fst_g2p_data_source { path: 'g2p' } }",
       sarno::kStatusProcessingFailed, "Resource references not found!"},
      {"LearnedFstG2pMapper",
       learned + "{ ref { phonology_ref: 'none' } fst_g2p_data_source { path: 'g2p' } }",
       sarno::kStatusResourceNotDefined, "Resource 'none' not defined"},
      {"LearnedFstG2pMapper", learned + "{ ref {} fst_g2p_data_source { path: 'g2p' } }",
       sarno::kStatusInvalidParams, "Cannot open \"g2p\" for reading"},
      {"LearnedFstG2pMapper", learned + "{ ref {} fst_g2p_data_source { path: 'junk' } }", -1, ""},
  };
  const host::LogCapture log;
  int n = 0;
  for (const Case& c : cases) {
    const sarno::Res result = voice.Build(c.classname, c.params, "refused" + std::to_string(n++));
    EXPECT_EQ(result.code(), c.code) << c.classname << " " << c.params;
    EXPECT_EQ(result.message(), c.message) << c.classname << " " << c.params;
  }
  EXPECT_TRUE(log.Contains("No path specified for data resource!"));
}

TEST(ChainDataBuilders, LoadTheLearnedModelWithTheVoicesPhonology) {
  test_support::VoiceFolder voice;
  ASSERT_TRUE(test_support::BuildPhonology(&voice).ok());
  voice.Write("g2p", test_support::G2pModelFile({{"t", "t"}, {"a", "a"}}));
  ASSERT_TRUE(voice
                  .Build("LearnedFstG2pMapper",
                         "[speech.tts.LearnedFstG2pMapperResourceParams.id] { ref {}"
                         " fst_g2p_data_source { path: 'g2p' } }",
                         "learned")
                  .ok());
  LearnedFstG2pMapper mapper;
  ASSERT_TRUE(mapper.Init(&voice.Get<LearnedFstG2pMapperData>("learned")));
  std::vector<std::string> phonemes;
  ASSERT_TRUE(mapper.Map("tata", &phonemes));
  EXPECT_THAT(phonemes, testing::ElementsAre("t", "a", "t", "a"));
}

}  // namespace
}  // namespace speech::tts
