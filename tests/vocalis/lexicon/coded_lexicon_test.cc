#include <gmock/gmock.h>

#include <cstring>

#include "platform/android/host_log.h"
#include "tests/support/damage/damage.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/lexicon/lexicon_writer.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/messages/messages.h"
#include "vocalis/lexicon/compressed_lexicon.h"
#include "vocalis/lexicon/flexible_lexicon.h"
#include "vocalis/lexicon/lexicon_resource.h"

namespace speech::tts {
namespace {

using namespace test_support;

LexiconProto Words() {
  auto lexicon = FromText<LexiconProto>(R"(
      header: ""
      w { id: "a" s { id: "0" v: "a" } c: "" syn: FUNCTION
          p { id: "xx-YY.0" v: "e1" } p { id: "xx-YY.1" v: "@0" } }
      w { id: "lit_a" s { id: "0" v: "lit" } p { id: "xx-YY.0" v: "l I1 t" } c: "" syn: NAME }
      w { id: "lit_b" s { id: "0" v: "lit" } p { id: "xx-YY.0" v: "l a1 t" } c: "" }
      w { id: "lit_c" s { id: "0" v: "lit" } p { id: "xx-YY.0" v: "l e1 t" } c: "" }
      w { id: "lat" s { id: "0" v: "lat" } p { id: "xx-YY.0" v: "l a1 t" } c: "" }
      w { id: "zero" s { id: "0" v: "0" } p { id: "xx-YY.0" v: "n o1" } c: "" syn: FOREIGN_LETTER }
      w { id: "planet" s { id: "0" v: "planet" } s { id: "1" v: "plänét" } c: ""
          p { id: "xx-YY.0" v: "p l a1 . n @0 t" } })");
  lexicon.set_legal_vowels(JoinPhonemes(SmallPhonology().GetLegalVowels()));
  return lexicon;
}

const char* const kSpellings[] = {"a", "lit", "lat", "0", "planet", "plänét", "", "li", "Lit"};

// A lexicon with the file that it stands on.
struct OpenLexicon {
  explicit OpenLexicon(const std::string& bytes, FileKind kind = FileKind::kMemory)
      : file(OpenBytes(bytes, kind)), lexicon(ReadLexicon(&SmallPhonology(), file.get())) {}
  const Lexicon* operator->() const { return lexicon.get(); }

  std::unique_ptr<FileResource> file;
  std::unique_ptr<Lexicon> lexicon;
};

void ExpectWordsOf(const Lexicon& expected, const Lexicon& lexicon) {
  for (const char* spelling : kSpellings) {
    SCOPED_TRACE(spelling);
    std::vector<LexicalWord> expected_words, words;
    const bool known = expected.GetWordsFromSpelling(spelling, &expected_words);
    EXPECT_EQ(lexicon.HasSpelling(spelling), known);
    EXPECT_EQ(lexicon.GetWordsFromSpelling(spelling, &words), known);
    ASSERT_EQ(words.size(), expected_words.size());
    for (size_t i = 0; i < words.size(); ++i) {
      EXPECT_EQ(words[i].pronunciations(), expected_words[i].pronunciations());
      EXPECT_EQ(words[i].GetSyntax(), expected_words[i].GetSyntax());
      const bool keeps_id = lexicon.type() == Lexicon::kBinary || words.size() > 1;
      EXPECT_EQ(words[i].GetId() == expected_words[i].GetId(), keeps_id);

      LexicalWord by_id = words[i];
      EXPECT_TRUE(lexicon.HasWord(by_id.GetId()));
      EXPECT_TRUE(lexicon.GetWord(by_id.GetId(), &by_id));
      EXPECT_EQ(by_id.ToString(), words[i].ToString());
    }
  }
  EXPECT_EQ(lexicon.LongestSpellingLength(), expected.LongestSpellingLength());
}

TEST(CodedLexicons, MappedOrCopiedGiveWhatAFlexibleLexiconGives) {
  FlexibleLexicon flexible;
  ASSERT_TRUE(flexible.LoadFromProto(Words()));
  for (const std::string& bytes : {BinaryLexiconFile(Words()), CompressedLexiconFile(Words())}) {
    for (const std::string type : {"MEMORY", "FILE"}) {
      VoiceFolder voice;
      voice.Write("words", bytes);
      ASSERT_TRUE(BuildPhonology(&voice).ok());
      const std::string params =
          "[speech.tts.LexiconResourceParams.id] { phonology_ref: 'phonology'"
          " data_source { path: 'words' type: " +
          type + " } }";
      ASSERT_TRUE(voice.Build("LexiconResource", params, "lexicon").ok());
      const Lexicon* lexicon;
      ASSERT_TRUE(GetLexiconResource(voice.manager(), "lexicon", &lexicon).ok());
      ExpectWordsOf(flexible, *lexicon);
    }
  }
}

TEST(CodedLexicons, KnowSilenceButNeitherTheEmptyIdNorNumbersOutOfRange) {
  for (const std::string& bytes : {BinaryLexiconFile(Words()), CompressedLexiconFile(Words())}) {
    const OpenLexicon lexicon(bytes);
    LexicalWord word;
    ASSERT_TRUE(lexicon->GetWord("sil", &word));
    EXPECT_EQ(
        word.ToString(),
        R"(w {id: "sil" p {id: "xx-YY.0" v: "sil"} s {id: "xx.0" v: "sil"} syn: SILENCE c: ""})");
    for (const char* id : {"", "lit", "99", "4294967296", "184467440737095516160"}) {
      EXPECT_FALSE(lexicon->HasWord(id)) << id;
      EXPECT_FALSE(lexicon->GetWord(id, &word)) << id;
    }
  }
}

TEST(CompressedLexicon, KnowsRemovedSpellingsAndDoesWithoutTheLength) {
  const std::string bytes = CompressedLexiconFile(Words(), {"gone"});
  host::LogCapture log;
  const OpenLexicon lexicon(bytes.substr(0, bytes.size() - 2), FileKind::kStream);
  EXPECT_TRUE(log.Contains("No longest spelling length detected. Ignoring..."));
  EXPECT_EQ(lexicon->LongestSpellingLength(), 0);
  std::vector<LexicalWord> words(2);
  EXPECT_TRUE(lexicon->HasSpelling("gone"));
  EXPECT_FALSE(lexicon->GetWordsFromSpelling("gone", &words));
  EXPECT_TRUE(words.empty());
}

// With one symbol and one key in the coder, both of their ids are 0.
std::string OneWordCoder(const std::string& key) {
  return DictionaryBlock({key}) + DictionaryBlock({"a1"});
}

TEST(CompressedLexicon, ReadsNumberedKeysUpToAGapAndChecksWhatTheyPointTo) {
  const auto file_with_key = [](const std::string& coded) {
    return "QuinteloVeskFile Lexicon Version 05 " +
           KeyValueBlock({{"a", 0}, {"a1", 0}, {"a3", 0}, {"b0", 0}, {"far", 1}}) +
           KeyValueBlock({{"lost", 5}}) + KeyValueBlock({}) + OneWordCoder(coded) +
           DictionaryBlock({}) + DictionaryBlock({"id"});
  };
  const OpenLexicon lexicon(file_with_key({0, 2 + LexiconProto::Entry::PLACE}));
  std::vector<LexicalWord> words;
  ASSERT_TRUE(lexicon->GetWordsFromSpelling("a", &words));
  ASSERT_EQ(words.size(), 2);
  EXPECT_EQ(words[1].ToString(),
            R"(w {id: "0" p {id: "xx-YY.0" v: "a1"} s {id: "xx.0" v: "0"} syn: PLACE c: ""})");
  EXPECT_TRUE(lexicon->HasSpelling("b"));

  host::LogCapture log;
  EXPECT_FALSE(lexicon->GetWordsFromSpelling("far", &words));
  EXPECT_TRUE(log.Contains("Failed to restore key for word ID 1"));
  EXPECT_FALSE(lexicon->GetWordsFromSpelling("lost", &words));
  EXPECT_TRUE(log.Contains("spelling \"lost\": Failed to restore word ID from key"));
  EXPECT_FALSE(OpenLexicon(file_with_key({0, 1}))->HasSpelling("a"));
  EXPECT_TRUE(log.Contains("Failed to restore key ID \"1\" in the trie"));
}

TEST(CompressedLexicon, AsksAboutASpellingAsALookUpWouldAndSoLogsWhatDoesNotParse) {
  const OpenLexicon lexicon("QUINTELO_VESK lexicon Format 05 " + KeyValueBlock({{"a", 0}}) +
                            KeyValueBlock({}) + KeyValueBlock({}) + DictionaryBlock({{0}}) +
                            DictionaryBlock({"zz"}) + DictionaryBlock({}) + DictionaryBlock({}));
  host::LogCapture log;
  EXPECT_TRUE(lexicon->HasSpelling("a"));
  EXPECT_TRUE(log.Contains("zz"));
}

TEST(BinaryLexicon, ChecksTheValuesOfItsKeys) {
  const std::string head =
      "QUINTELO_VESK lexicon Format 06\n" + OneWordCoder({0}) + DictionaryBlock({"a", "a?"});
  for (const std::vector<uint32_t>& values : {std::vector<uint32_t>{1000, 1000}, {}}) {
    const OpenLexicon lexicon(head + ArrayBlock(values) + std::string(4, 0));
    std::vector<LexicalWord> words(1);
    EXPECT_FALSE(lexicon->GetWord("a", &words[0]));
    EXPECT_FALSE(lexicon->GetWordsFromSpelling("a", &words));
  }
}

TEST(ReadLexicon, SaysWhatIsWrongWithAHeader) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "Bad Header in lexicon file"},
      {"QUINTELO_VESK voice Format 06\n", "File is not a lexicon file"},
      {"QUINTELO_VESK lexicon 06\n", "expected 'Format' field"},
      {"QUINTELO_VESK lexicon Format 07\n", "Unsupported format: 07"},
      {"QUINTELO_VESK lexicon Format 06\n", "Error: !(pron_coder_.Load(fr))"},
      {"header: \"CombinedLexicon\"\n", "Bad lexicon (bad type - invalid or obsolete)!"},
      {"header: \"MultiLexicon\" nonsense", "Error in reading lexicon "},
  };
  for (const auto& [bytes, message] : cases) {
    host::LogCapture log;
    EXPECT_EQ(OpenLexicon(bytes).lexicon, nullptr);
    EXPECT_TRUE(log.Contains(message)) << bytes;
  }
  host::LogCapture log;
  EXPECT_FALSE(
      CompressedLexicon(&SmallPhonology()).Load(OpenBytes(BinaryLexiconFile(Words())).get()));
  EXPECT_TRUE(log.Contains("Wrong type of lexicon!"));
}

// Undoes the damage that lies inside a trie image, whose contents the trie library trusts.
std::string WithImagesRestored(std::string damaged, const std::string& sound) {
  const std::string kImageStart = "We love Marisa.";
  for (size_t at = 0; (at = sound.find(kImageStart, at)) != std::string::npos; ++at) {
    uint32_t size;
    std::memcpy(&size, &sound[at - sizeof size], sizeof size);
    damaged.replace(at, size, sound, at, size);
  }
  return damaged;
}

TEST(CodedLexicons, FailCleanlyWhenDamaged) {
  const fenra::EngineLogCapture keeps_the_output_short;
  for (const std::string& bytes : {BinaryLexiconFile(Words()), CompressedLexiconFile(Words())}) {
    for (size_t size = 0; size + sizeof(int32_t) < bytes.size(); size += 97) {
      const FileKind kind = size % 2 ? FileKind::kStream : FileKind::kMemory;
      EXPECT_EQ(OpenLexicon(bytes.substr(0, size), kind).lexicon, nullptr) << size;
    }
    const auto look_up_everything = [&](const std::string& flipped) {
      const std::string damaged = WithImagesRestored(flipped, bytes);
      if (damaged == bytes) return;
      const OpenLexicon lexicon(damaged);
      if (!lexicon.lexicon) return;
      std::vector<LexicalWord> words;
      for (const char* spelling : kSpellings) lexicon->GetWordsFromSpelling(spelling, &words);
    };
    ForEachBitFlip(bytes, look_up_everything, bytes.size());
  }
}

TEST(LexiconResource, FailsWithoutItsPhonologyOrALexicon) {
  VoiceFolder voice;
  const char kParams[] =
      "[speech.tts.LexiconResourceParams.id] { phonology_ref: 'phonology' data_source {path:'x'} }";
  EXPECT_EQ(voice.Build("LexiconResource", kParams).code(), sarno::kStatusResourceNotDefined);
  ASSERT_TRUE(BuildPhonology(&voice).ok());
  EXPECT_EQ(voice.Build("LexiconResource", kParams).message(),
            "Failed to open lexicon data source");
  voice.Write("x", "no lexicon");
  EXPECT_EQ(voice.Build("LexiconResource", kParams).message(), "Failed to load lexicon");
}

}  // namespace
}  // namespace speech::tts
