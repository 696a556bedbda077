#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/files/test_files.h"
#include "tests/support/lexicon/small_language.h"
#include "vocalis/japanese/pronounce/japanese_phrase_pronounce.h"
#include "vocalis/japanese/pronounce/japanese_pronounce.h"

namespace speech::tts::japanese {
namespace {

using ::testing::ElementsAre;

constexpr char kTable[] =
    "# mora\tphonemes\n"
    "\n"
    "か\tk a\n"
    "かー\tk a a\n"
    "さ\ts a\n"
    "きゃ\tky a\n"
    "あー\ta a\n"
    "ん\tN\n"
    "か\tignored\n"
    "は\th a\tmore fields\n"
    "  し\t\ts i  \r\n";

MoraTable Table(const std::string& text = kTable) {
  MoraTable table;
  EXPECT_TRUE(LoadMoraPhonemes(test_support::OpenBytes(text, test_support::FileKind::kStream).get(),
                               &table, EmptyPhonemes::kKept));
  return table;
}

Utterance Words(const std::vector<std::string>& ids) {
  Utterance utterance;
  for (const std::string& id : ids) utterance.mutable_linguistic()->add_words()->set_id(id);
  return utterance;
}

// Each word as its id, accent and syllables, each syllable with its phonemes.
std::vector<std::string> Describe(const Utterance& utterance) {
  const LinguisticStructure& ls = utterance.linguistic();
  std::vector<std::string> words;
  for (const Word& word : ls.words()) {
    std::string text = word.id() + "/" + std::to_string(word.pitch_accent()) + ":";
    for (int s = word.links().first_child(); s <= word.links().last_child(); ++s) {
      const Syllable& syllable = ls.syllables(s);
      text += " " + syllable.name() + "(";
      if (syllable.links().has_first_child()) {
        for (int p = syllable.links().first_child(); p <= syllable.links().last_child(); ++p) {
          text += (p > syllable.links().first_child() ? " " : "") + ls.phonemes(p).name();
        }
      }
      text += ")";
    }
    words.push_back(text);
  }
  return words;
}

TEST(MoraTable, ReadsTheFirstLineOfEveryMoraAndRefusesMalformedLines) {
  const MoraTable table = Table();
  EXPECT_THAT(table.at("か"), ElementsAre("k", "a"));
  EXPECT_THAT(table.at("は"), ElementsAre("h", "a"));
  EXPECT_THAT(table.at("し"), ElementsAre("s", "i"));
  EXPECT_EQ(table.size(), 8u);
  const host::LogCapture log;
  for (const char* bad : {"か k a\n", "あ\t\n", "あ\n"}) {
    for (const EmptyPhonemes empty : {EmptyPhonemes::kKept, EmptyPhonemes::kMalformed}) {
      MoraTable refused;
      EXPECT_FALSE(LoadMoraPhonemes(test_support::OpenBytes(bad).get(), &refused, empty)) << bad;
    }
  }
  // A phoneme field of blanks: the word pronouncer keeps the mora without phonemes, the phrase
  // pronouncer refuses the table.
  MoraTable blank;
  EXPECT_TRUE(LoadMoraPhonemes(test_support::OpenBytes("か\t \tk a\n").get(), &blank,
                               EmptyPhonemes::kKept));
  EXPECT_THAT(blank.at("か"), testing::IsEmpty());
  EXPECT_FALSE(LoadMoraPhonemes(test_support::OpenBytes("か\t \tk a\n").get(), &blank,
                                EmptyPhonemes::kMalformed));
  // An empty phoneme field between two tabs: the word pronouncer passes over it, the phrase
  // pronouncer refuses the line.
  MoraTable gap;
  EXPECT_TRUE(
      LoadMoraPhonemes(test_support::OpenBytes("か\t\tk a\n").get(), &gap, EmptyPhonemes::kKept));
  EXPECT_THAT(gap.at("か"), ElementsAre("k", "a"));
  EXPECT_FALSE(LoadMoraPhonemes(test_support::OpenBytes("か\t\tk a\n").get(), &gap,
                                EmptyPhonemes::kMalformed));
  EXPECT_TRUE(log.Contains("Malformed line[か\t\tk a]."));
  EXPECT_TRUE(log.Contains(
      "Malformed line[か k a]. The format should be \"hiragana <tab> space separated phonemes\""));
}

TEST(MoraSplitting, ResolvesLongVowelMarksFromTheMoraBefore) {
  const std::unique_ptr<JapanesePronounceUtil> morae = JapanesePronounceUtil::Create(Table());
  const auto split = [&](const std::string& reading) {
    std::vector<std::string> moras = morae->SplitMoras(reading);
    ResolveLongVowelMarks(&moras);
    return moras;
  };
  EXPECT_THAT(split("かー"), ElementsAre("か", "あー")) << "the key かー never matches";
  EXPECT_THAT(split("かーー"), ElementsAre("か", "あー", "あー"));
  EXPECT_THAT(split("んー"), ElementsAre("ん", "ん"));
  EXPECT_THAT(split("きゃー"), ElementsAre("きゃ", "あー"));
  EXPECT_THAT(split("ーか"), ElementsAre("ー", "か"));
  EXPECT_THAT(split("xー"), ElementsAre("x", "sil"));
  // The reading goes to the splitter as it is, which reports an empty one.
  const host::LogCapture log;
  EXPECT_THAT(split(""), testing::IsEmpty());
  EXPECT_TRUE(log.Contains("Input word is empty."));
}

TEST(JapanesePronounceStep, GivesEveryMoraASyllableWithItsPhonemes) {
  JapanesePronounce pronounce;
  ASSERT_TRUE(pronounce.Init(&test_support::SmallPhonology(), Table()));
  Utterance utterance = Words({"sil", "かさ_3", "かー", "sil"});
  ASSERT_TRUE(pronounce.Process(&utterance, false));
  EXPECT_THAT(Describe(utterance), ElementsAre("sil/0: sil(sil)", "かさ/3: か(k a) さ(s a)",
                                               "かー/0: か(k a) あー(a a)", "sil/0: sil(sil)"));
  EXPECT_EQ(utterance.linguistic().phonemes(3).links().parent(), 2);
}

TEST(JapanesePronounceStep, GoesOnWithoutPhonemesButStopsAtAWordWithoutReading) {
  const host::LogCapture log;
  JapanesePronounce pronounce;
  ASSERT_TRUE(pronounce.Init(&test_support::SmallPhonology(), Table()));
  Utterance missing = Words({"かぬ_1"});
  EXPECT_TRUE(pronounce.Process(&missing, false));
  EXPECT_THAT(Describe(missing), ElementsAre("かぬ/1: か(k a) ぬ()"));
  EXPECT_TRUE(log.Contains("Could not find phonemes for mora:ぬ"));
  EXPECT_TRUE(log.Contains("Failed to find phones for:ぬ"));

  Utterance invalid = Words({"かさ_1", "ABC", "さ"});
  EXPECT_FALSE(pronounce.Process(&invalid, false));
  EXPECT_TRUE(log.Contains("Invalid pronunciation:ABC"));
  EXPECT_EQ(invalid.linguistic().syllables_size(), 2);
  EXPECT_EQ(invalid.linguistic().phonemes_size(), 0);
}

TEST(JapanesePhrasePronounceStep, StopsAtAMoraWithoutPhonemes) {
  // Less the last line, whose empty phoneme field the phrase pronouncer refuses.
  std::string table = kTable;
  table.erase(table.find("  し"));
  JapanesePhrasePronounceData data;
  ASSERT_TRUE(data.Load(test_support::OpenBytes(table).get()));
  std::string reading;
  int32_t accent;
  ASSERT_TRUE(data.GetPronunciationAndAccent("かさ", &reading, &accent));
  EXPECT_EQ(accent, 0);

  Utterance utterance = Words({"sil", "かさ_1", "ーか_0"});
  JapanesePhrasePronounce pronounce;
  ASSERT_TRUE(pronounce.Init(false, nullptr, &data, &utterance));
  EXPECT_EQ(pronounce.name(), "JapanesePhrasePronounce");
  PhrasePronounce& member = pronounce;  // as the chain runs it
  ASSERT_TRUE(member.Pronounce());
  EXPECT_THAT(Describe(utterance),
              ElementsAre("sil/0: sil(sil)", "かさ/1: か(k a) さ(s a)", "ーか/0: ー(sil) か(k a)"));

  const host::LogCapture log;
  Utterance missing = Words({"かぬ_1", "さ"});
  ASSERT_TRUE(pronounce.Init(false, nullptr, &data, &missing));
  EXPECT_FALSE(pronounce.Pronounce());
  EXPECT_TRUE(log.Contains("message: Failed to find phones for:ぬ"));
  EXPECT_EQ(missing.linguistic().phonemes_size(), 2) << "the phonemes before it stay";
}

}  // namespace
}  // namespace speech::tts::japanese
