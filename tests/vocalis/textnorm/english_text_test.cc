// Tokenising, classifying and verbalising with the shared English front end.
#include <gmock/gmock.h>

#include <fstream>
#include <thread>
#include <tuple>

#include <google/protobuf/text_format.h>

#include "base/rune.h"
#include "platform/android/host_log.h"
#include "samples/vocalis/english/english_front_end.h"
#include "tests/support/messages/messages.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/framework/resources/resource_builder.h"
#include "vocalis/grammar/grm_manager.h"
#include "vocalis/schemas/pipeline/resource.pb.h"
#include "vocalis/textnorm/tokenize/tokenize_and_classify_grm.h"
#include "vocalis/textnorm/verbalize/verbalize_grm.h"

namespace speech::tts {
namespace {

using test_support::FromText;
using testing::ElementsAre;

// Numbers in English words, spelt without any grammar.
std::string Spell(int n) {
  static const char* const kOnes[] = {"zero",    "one",     "two",       "three",    "four",
                                      "five",    "six",     "seven",     "eight",    "nine",
                                      "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                      "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
  static const char* const kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                                      "fifty", "sixty", "seventy", "eighty", "ninety"};
  if (n < 20) return kOnes[n];
  if (n < 100) return std::string(kTens[n / 10]) + (n % 10 ? std::string(" ") + kOnes[n % 10] : "");
  if (n < 1000) {
    return std::string(kOnes[n / 100]) + " hundred" + (n % 100 ? " " + Spell(n % 100) : "");
  }
  return std::string(kOnes[n / 1000]) + " thousand" + (n % 1000 ? " " + Spell(n % 1000) : "");
}

class EnglishText : public testing::Test {
 protected:
  void Load(bool spec_serializer, bool compact_tokenizer = false) {
    samples::WriteEnglishFrontEnd(folder_.path(), spec_serializer, compact_tokenizer);
    manager_ = std::make_unique<sarno::ResourceManager>();
    const sarno::PipelineDef pipeline = samples::EnglishPipeline();
    for (const sarno::ResourceDef& def : pipeline.resource()) {
      ASSERT_TRUE(sarno::BuildResource(def, {folder_.path()}, manager_.get()).ok()) << def.name();
    }
    ASSERT_TRUE(manager_->GetResource("tokenizer", &tokenizer_).ok());
    ASSERT_TRUE(manager_->GetResource("verbalizer", &verbalizer_).ok());
  }

  Utterance Normalize(const Sentence& sentence) const {
    Utterance utterance;
    *utterance.mutable_sentence() = sentence;
    EXPECT_TRUE(tokenizer_->Process(&utterance, false));
    EXPECT_TRUE(verbalizer_->Process(&utterance, false));
    return utterance;
  }

  // The words between the opening and closing silences, joined by spaces.
  std::string Say(const std::string& text) const {
    Sentence sentence;
    sentence.add_say()->set_text(text);
    const Utterance utterance = Normalize(sentence);
    std::string spoken;
    for (const Word& word : utterance.linguistic().words()) {
      if (word.id() == "sil") continue;
      spoken += (spoken.empty() ? "" : " ") + word.spelling();
    }
    return spoken;
  }

  test_support::TempFolder folder_;
  std::unique_ptr<sarno::ResourceManager> manager_;
  const TokenizeAndClassifyGrm* tokenizer_ = nullptr;
  const VerbalizeGrm* verbalizer_ = nullptr;
};

// Every number below ten thousand with each serializer, in parts of their own that the program's
// shards spread over several cores.
constexpr int kNumbersPerPart = 5000;

class EveryNumberBelowTenThousand : public EnglishText,
                                    public testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(EveryNumberBelowTenThousand, IsSaidWithEitherSerializer) {
  const auto [spec_serializer, first] = GetParam();
  Load(spec_serializer);
  for (int n = first; n < first + kNumbersPerPart; ++n) {
    ASSERT_EQ(Say(std::to_string(n)), Spell(n)) << n << (spec_serializer ? " by spec" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(EnglishText, EveryNumberBelowTenThousand,
                         testing::Combine(testing::Bool(),
                                          testing::Range(0, 10000, kNumbersPerPart)));

TEST_F(EnglishText, ServesConcurrentRequestsThroughACompactLookAheadTokenizer) {
  Load(false, true);
  const GrmManager* grammar;
  ASSERT_TRUE(manager_->GetResource("grammar", &grammar).ok());
  EXPECT_THAT(grammar->GetFst("TOKENIZE_AND_CLASSIFY")->Type(),
              testing::HasSubstr("ilabel_lookahead"));
  constexpr int kThreads = 4;
  constexpr int kSentences = 40;
  const auto sentence = [](int thread, int i) {
    return "we have " + std::to_string(thread * 1000 + i * 7) + " cats";
  };
  std::vector<std::vector<std::string>> said(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kSentences; ++i) said[t].push_back(Say(sentence(t, i)));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kSentences; ++i) {
      EXPECT_EQ(said[t][i], "we have " + Spell(t * 1000 + i * 7) + " cats");
    }
  }
}

TEST_F(EnglishText, BuildsStepsFromTheirReferences) {
  Load(false);
  sarno::ResourceDef verbalizer = FromText<sarno::ResourceDef>(
      "name: 'plain_verbalizer' classname: 'VerbalizeGrm' params {"
      " [speech.tts.ResourceReferenceParams.id] { grm_far_ref: 'grammar'"
      " serialization_spec_ref: 'nowhere' } }");
  ASSERT_TRUE(sarno::BuildResource(verbalizer, {folder_.path()}, manager_.get()).ok());
  const VerbalizeGrm* plain;
  EXPECT_TRUE(manager_->GetResource("plain_verbalizer", &plain).ok()) << "No spec is needed.";

  sarno::ResourceDef bare =
      FromText<sarno::ResourceDef>("name: 'bare' classname: 'TokenizeAndClassifyGrm' params { }");
  const sarno::Res status = sarno::BuildResource(bare, {folder_.path()}, manager_.get());
  EXPECT_EQ(status.code(), sarno::kStatusInvalidParams);
  EXPECT_EQ(status.message(), "Invalid resource params!");

  sarno::ResourceDef without_grammar = FromText<sarno::ResourceDef>(
      "name: 'lost' classname: 'VerbalizeGrm' params { [speech.tts.ResourceReferenceParams.id] {"
      " grm_far_ref: 'no_grammar' } }");
  EXPECT_EQ(sarno::BuildResource(without_grammar, {folder_.path()}, manager_.get()).code(),
            sarno::kStatusResourceNotDefined);
}

TEST_F(EnglishText, LinksWordsToTokensAndTokensToSays) {
  Load(false);
  const Utterance utterance = Normalize(FromText<Sentence>(
      "say { text: 'I have' } say { cardinal { integer: '12' } } say { words: 'cats sil dogs' }"
      " say { pause: 0.5 }"));
  std::vector<std::string> tokens;
  for (const Token& token : utterance.linguistic().tokens()) {
    tokens.push_back(token.name() + "/" + Token::Type_Name(token.type()) + "/" +
                     std::to_string(token.links().has_parent() ? token.links().parent() : -1));
  }
  EXPECT_THAT(tokens,
              ElementsAre("/PUNCT/-1", "I/WORD/0", "have/WORD/0", "/SEMIOTIC_CLASS/1",
                          "cats/WORD/2", "/PUNCT/2", "dogs/WORD/2", "/PUNCT/3", "/PUNCT/-1"));
  std::vector<std::string> words;
  for (const Word& word : utterance.linguistic().words()) {
    words.push_back(word.id() + "<" + std::to_string(word.links().parent()));
  }
  EXPECT_THAT(words, ElementsAre("sil<0", "i<1", "have<2", "twelve<3", "cats<4", "sil<5", "dogs<6",
                                 "sil<7"));
  EXPECT_FLOAT_EQ(utterance.linguistic().words(7).pause_length(), 0.5f);
}

TEST_F(EnglishText, KeepsTheBoundaryPausesOfSaysThatProhibitPauses) {
  Load(false);
  const Utterance utterance = Normalize(FromText<Sentence>(
      "say { text: 'cats' prosodic_features { contains_pause: false } }"
      " say { pause: 0.5 prosodic_features { contains_pause: false } } say { text: 'dogs' }"));
  std::vector<std::string> words;
  for (const Word& word : utterance.linguistic().words()) words.push_back(word.id());
  // The phrase breaks that open and close the sentence belong to no say; the pause of the second
  // say is prohibited by that say.
  EXPECT_THAT(words, ElementsAre("sil", "cats", "dogs", "sil"));
}

TEST_F(EnglishText, ReadsInnerSaysBetweenBoundaries) {
  Load(false);
  const Utterance utterance =
      Normalize(FromText<Sentence>("say { text: 'one' } say { text: '2' } say { text: 'cats' }"));
  std::vector<std::string> words;
  for (const Word& word : utterance.linguistic().words()) words.push_back(word.id());
  EXPECT_THAT(words, ElementsAre("sil", "one", "two", "cats", "sil"));
  const Token& middle = utterance.linguistic().tokens(2);
  EXPECT_EQ(middle.start_index(), 0);
  EXPECT_EQ(middle.end_index(), 0);
}

TEST_F(EnglishText, MarksUnknownWordsAndRefusesUnknownIdsWithUnderscores) {
  Load(false);
  const host::LogCapture log;
  Utterance utterance;
  *utterance.mutable_sentence() = FromText<Sentence>("say { words: 'zebra' }");
  ASSERT_TRUE(tokenizer_->Process(&utterance, false));
  EXPECT_EQ(utterance.linguistic().tokens(1).type(), Token::EXL);
  EXPECT_TRUE(
      log.Contains("Wordid zebra (specified via markup) not in lexicon. Marking it as EXL."));

  Utterance refused;
  *refused.mutable_sentence() = FromText<Sentence>("say { words: 'zeb_ra' }");
  EXPECT_FALSE(tokenizer_->Process(&refused, false));
  EXPECT_TRUE(
      log.Contains("Word id zeb_ra (specified via markup) not in lexicon and contains '_'."));
}

// An unknown word written with a stress mark keeps its marked spelling; where the mark cannot be
// placed on a vowel letter, the tokenizer says why.
TEST_F(EnglishText, SaysWhyAStressMarkCannotBePlaced) {
  struct Case {
    const char* mark;
    const char* vowel_letters;
    const char* word;
    const char* line;  // Null for none.
  };
  const Case cases[] = {
      {"'", "a e i o u", "ze'bra", nullptr},
      {"'", "a e i o u", "'zebra", "Stress syllable detected but vowel was not identified"},
      {"'", "", "ze'bra", "Stress syllable detected but vowel was not identified"},
      {"''", "a e i o u", "ze''bra", "Stress syllable detected but not identified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    PhonologyDefinitions phonology = samples::EnglishPhonology();
    phonology.set_spelling_stress_mark(c.mark);
    phonology.set_vowel_letters(c.vowel_letters);
    samples::WriteEnglishFrontEnd(folder_.path(), false);
    std::string text;
    ASSERT_TRUE(google::protobuf::TextFormat::PrintToString(phonology, &text));
    std::ofstream(folder_.path() + "/phonology.txt") << text;
    manager_ = std::make_unique<sarno::ResourceManager>();
    const sarno::PipelineDef pipeline = samples::EnglishPipeline();
    for (const sarno::ResourceDef& def : pipeline.resource()) {
      ASSERT_TRUE(sarno::BuildResource(def, {folder_.path()}, manager_.get()).ok()) << def.name();
    }
    ASSERT_TRUE(manager_->GetResource("tokenizer", &tokenizer_).ok());

    const host::LogCapture log;
    Utterance utterance;
    utterance.mutable_sentence()->add_say()->set_words(c.word);
    ASSERT_TRUE(tokenizer_->Process(&utterance, false));
    const Token& token = utterance.linguistic().tokens(1);
    EXPECT_EQ(token.type(), Token::EXL);
    EXPECT_EQ(token.spelling_with_stress(), c.word);
    EXPECT_EQ(log.Contains("Stress syllable detected"), c.line != nullptr);
    if (c.line != nullptr) {
      EXPECT_TRUE(log.Contains(c.line));
    }
  }
}

TEST_F(EnglishText, AnEmptySentenceIsSilence) {
  Load(false);
  const Utterance utterance = Normalize(Sentence());
  EXPECT_EQ(utterance.linguistic().tokens_size(), 2);
  // The phrase breaks merge into one silence, and a sentence of one word gets a closing one.
  ASSERT_EQ(utterance.linguistic().words_size(), 2);
  EXPECT_EQ(utterance.linguistic().words(0).id(), "sil");
  EXPECT_EQ(utterance.linguistic().words(1).id(), "sil");
  EXPECT_EQ(utterance.linguistic().words(1).links().parent(), 1);
}

TEST_F(EnglishText, RecordsRuleApplicationsWhenAsked) {
  Load(false);
  Utterance utterance;
  utterance.mutable_sentence()->add_say()->set_text("42");
  ASSERT_TRUE(tokenizer_->Process(&utterance, true));
  ASSERT_TRUE(verbalizer_->Process(&utterance, true));
  const TextnormDiagnostics& record = utterance.diagnostics().textnorm();
  ASSERT_EQ(record.stream_diagnostics_size(), 2);
  EXPECT_EQ(record.stream_diagnostics(0).component(), "tokenize_and_classify_grm");
  const GrmApplicationDiagnostics& tokenized =
      record.stream_diagnostics(0).operation(0).grm_application_diagnostic();
  EXPECT_EQ(tokenized.rule(), "TOKENIZE_AND_CLASSIFY");
  EXPECT_EQ(tokenized.input(), "42");
  EXPECT_EQ(tokenized.result(), "tokens { cardinal { integer: \"42\" } } ");
  EXPECT_EQ(record.stream_diagnostics(1).component(), "verbalize_grm");
  std::vector<std::string> lines;
  for (const TextnormOperation& operation : record.stream_diagnostics(1).operation()) {
    if (operation.has_code_diagnostic()) lines.push_back(operation.code_diagnostic());
    if (operation.has_grm_application_diagnostic()) {
      lines.push_back(operation.grm_application_diagnostic().result());
    }
  }
  EXPECT_THAT(lines, testing::Contains("... verbalized Token to [forty two ]"));
  EXPECT_THAT(lines, testing::Contains("forty two "));
}

}  // namespace
}  // namespace speech::tts

namespace speech::tts {
namespace {

// Everyday text: every class that the grammar reads, and the punctuation between them.
TEST_F(EnglishText, SaysEverydayTextInFull) {
  Load(false);
  const std::pair<const char*, const char*> cases[] = {
      {"Hello world!", "hello world"},
      {"12,000 and 1,000,000", "twelve thousand and one million"},
      {"10000 and 123456789012",
       "ten thousand and one hundred twenty three billion four hundred fifty six million seven "
       "hundred eighty nine thousand twelve"},
      {"-3.5 and 2.05", "minus three point five and two point zero five"},
      {"it fell 4.5%", "it fell four point five percent"},
      {"$12.99, $1, $5.00 and $4.5 million",
       "twelve dollars and ninety nine cents one dollar five dollars and four point five million "
       "dollars"},
      {"\xC2\xA3"
       "30 and \xE2\x82\xAC"
       "2.50",
       "thirty pounds and two euros and fifty cents"},
      {"at 10:30 a.m. or 4:05 pm or 9:00",
       "at ten thirty ayem or four oh five peeem or nine oclock"},
      {"on December 29, 2026", "on december twenty ninth twenty twenty six"},
      {"on 1 May 1905 and Jan. 3rd", "on may first nineteen oh five and january third"},
      {"in March 2000 and 2008", "in march two thousand and two thousand eight"},
      {"the 21st, 100th, 250th, 1001st and 2000th",
       "the twenty first one hundredth two hundred fiftieth one thousand first and two "
       "thousandth"},
      {"\"Yes,\" she said (twice); it's well-known: "
       "one\xE2\x80\x94two - three.\nNext line",
       "yes she said twice it's well known one two three next line"},
      {"Mr. Smith & Dr. Jones", "mister smith and doctor jones"},
      {"open 24/7, 2+2=4, #1 @ home",
       "open twenty four seven two plus two equals four number one at home"},
      {"Cafés in Zürich, Kraków and Łódź", "cafes in zurich krakow and lodz"},
      {"mail info@example.com, AT&T, rock+roll (x=y#2) or MP3, COVID19 and F16(jets)",
       "mail info at example com at and t rock plus roll x equals y number two or mp three covid "
       "nineteen and f sixteen jets"},
  };
  for (const auto& [text, spoken] : cases) EXPECT_EQ(Say(text), spoken) << text;
}

// Unicode as real texts write it: decomposed accents, the spaces of typography, a byte-order mark.
TEST_F(EnglishText, ReadsDecomposedAccentsUnicodeSpacesAndAByteOrderMarkAsPlainText) {
  Load(false);
  const std::pair<const char*, const char*> cases[] = {
      {"Cafe\xCC\x81 ok", "cafe ok"},
      {"Zu\xCC\x88rich and E\xCC\x81"
       "cole, n\xCC\x83 and a\xCC\x8A\xCC\x81",
       "zurich and ecole n and a"},
      {"I\xC2\xA0have cats", "i have cats"},
      {"I\xE2\x80\xAFhave\xE3\x80\x80"
       "cats\xE2\x80\x83today\xE2\x80\xA8next\xE1\x9A\x80line",
       "i have cats today next line"},
      {"$4.5\xC2\xA0million on 29\xC2\xA0"
       "Dec\xC2\xA0"
       "2026 at 10:30\xC2\xA0"
       "am",
       "four point five million dollars on december twenty ninth twenty twenty six at ten thirty "
       "ayem"},
      {"\xEF\xBB\xBFI have cats", "i have cats"},
      // Invisible inside a word: variation selectors, a soft hyphen, joiners and non-joiners.
      {"ca\xEF\xB8\x8Ft, a\xF3\xA0\x84\x80nd co\xC2\xAD"
       "operate, do\xE2\x80\x8Dg, fi\xE2\x80\x8Csh, up\xE2\x81\xA0on and mid\xEF\xBB\xBFword",
       "cat and cooperate dog fish upon and midword"},
  };
  for (const auto& [text, spoken] : cases) EXPECT_EQ(Say(text), spoken) << text;
}

// Every Latin letter written for a plain one reads as that, precomposed as decomposed, so that no
// word is cut at it.
TEST_F(EnglishText, ReadsEveryLatinLetterWrittenForAPlainOneAsThatLetter) {
  Load(false);
  const std::pair<const char*, const char*> cases[] = {
      {"Bucure\xC8\x99ti and Timi\xC8\x99oara", "bucuresti and timisoara"},
      {"Bucures\xCC\xA6ti and Timis\xCC\xA6oara", "bucuresti and timisoara"},
      {"Nguy\xE1\xBB\x85n Ph\xC3\xBA Tr\xE1\xBB\x8Dng", "nguyen phu trong"},
      {"Nguye\xCC\x82\xCC\x83n Phu\xCC\x81 Tro\xCC\xA3ng", "nguyen phu trong"},
      {"\xC4\xB6"
       "ekava and R\xC4\x93zekne",
       "kekava and rezekne"},
      {"K\xCC\xA7"
       "ekava and Re\xCC\x84zekne",
       "kekava and rezekne"},
      {"\xC4\xA0ibra\xC4\xA1, \xC5\x97\xC4\xA9 and th\xC6\xA1 \xC6\xB0 \xC7\x8E",
       "gibrag ri and tho u a"},
      // Azerbaijani's schwa, as it is written where it cannot be.
      {"Az\xC9\x99rbaycan, G\xC9\x99nc\xC9\x99 and \xC6\x8Fli", "azerbaycan gence and eli"},
      {"\xC3\x9E\xC3\xB3r, A\xC3\xB0"
       "alsteinn, \xC4\xA6"
       "amrun, Ma\xC5\x8B and \xC4\xB3s",
       "thor adalsteinn hamrun mang and ijs"},
  };
  for (const auto& [text, spoken] : cases) EXPECT_EQ(Say(text), spoken) << text;

  // Each letter of the Latin blocks between two others: those that it reads join them into one
  // word of plain letters; the others, of no plain letter, stand alone and are left out.
  std::string unread;
  int read = 0;
  for (const auto& [first, last] : {std::pair{0xC0, 0x24F}, std::pair{0x1E00, 0x1EFF}}) {
    for (Rune rune = first; rune <= last; ++rune) {
      if (!isalpharune(rune)) continue;
      char bytes[kMaxRuneBytes];
      const std::string letter(bytes, runetochar(bytes, &rune));
      const std::string spoken = Say("k" + letter + "k");
      if (spoken == "k k") {
        unread += letter;
        continue;
      }
      EXPECT_THAT(spoken, testing::MatchesRegex("k[a-z]+k")) << letter;
      ++read;
    }
  }
  EXPECT_EQ(read, 542);
  // Letters with hooks, strokes and bars that no decomposition ties to a plain letter, clicks,
  // and the Middle Welsh and medieval letters.
  EXPECT_EQ(unread,
            "ƀƁƂƃƄƅƆƇƈƉƊƋƌƍƎƐƑƒƓƔƕƖƗƘƙƚƛƜƝƞƟƢƣƤƥƦƧƨƩƪƫƬƭƮƱƲƳƴƵƶƸƹƺƻƼƽƾƿǀǁǂǃǝǤǥǶǷȜȝȠȡȢȣȤȥȴȵȶȷȸȹȺ"
            "ȻȼȽȾȿɀɁɂɃɄɅɆɇɈɉɊɋɌɍɎɏẜẝẟỺỻỼỽỾỿ");
}

// A character that the voice cannot read costs that character alone, with a warning that names
// it, and a symbol that it knows a word for is read as that word; text that is not UTF-8 still
// fails the request.
TEST_F(EnglishText, SkipsOnlyTheCharactersThatItCannotRead) {
  Load(false);
  const host::LogCapture log;
  const std::pair<const char*, const char*> cases[] = {
      {"I \xF0\x9F\x98\x80 have \xF0\x9F\x90\x88 cats", "i have cats"},
      {"cats\xF0\x9F\x98\x80 and \xF0\x9F\x98\x80"
       "dogs\xF0\x9F\x98\x80\xF0\x9F\x98\x80s",
       "cats and dogs s"},
      {"I \xE2\x80\x8F have \xE2\x80\xAE"
       "cats\xE2\x80\x8E",
       "i have cats"},
      {"I \xC2\x80 have \xC2\x9B"
       "cats",
       "i have cats"},
      {"it is 5\xC2\xA7 * 3 \\ 4 ~ 7", "it is five three four seven"},
      {"50 % off, 5% and tax%", "fifty percent off five percent and tax percent"},
      {"\xF0\x9F\x98\x80", ""},
  };
  for (const auto& [text, spoken] : cases) EXPECT_EQ(Say(text), spoken) << text;
  EXPECT_TRUE(log.Contains(
      "Failure to verbalize in FST ALL: for markup [letters: \"\xF0\x9F\x90\x88\" ] (and "
      "permutations)"));
  EXPECT_TRUE(log.Contains("[letters: \"\\\\\" ]"));

  for (const char* malformed : {"caf\xC3", "caf\xC3 ok", "\xFF ok", "\xC0\xAF ok",
                                "\xED\xA0\x80 ok", "\xF4\x90\x80\x80 ok", "ok \x80"}) {
    Utterance utterance;
    utterance.mutable_sentence()->add_say()->set_text(malformed);
    EXPECT_FALSE(tokenizer_->Process(&utterance, false)) << malformed;
  }
  EXPECT_TRUE(
      log.Contains("Failed to tokenize input: [caf\xC3 ok] with rule [TOKENIZE_AND_CLASSIFY]."));
}

// Every word is said before a spaced dash and before money written straight after it.
TEST_F(EnglishText, KeepsEveryWordBeforeDashesAndMoney) {
  Load(false);
  const std::pair<const char*, const char*> cases[] = {
      {"A cat - a dog.", "a cat a dog"},
      {"I - we - they.", "i we they"},
      {"I -\xC2\xA0we", "i we"},
      {"costs$5, costs\xC2\xA3"
       "5 and costs\xE2\x82\xAC"
       "5.50",
       "costs five dollars costs five pounds and costs five euros and fifty cents"},
  };
  for (const auto& [text, spoken] : cases) EXPECT_EQ(Say(text), spoken) << text;
}

// " zero", `count` times.
std::string Zeros(int count) {
  std::string zeros;
  for (int i = 0; i < count; ++i) zeros += " zero";
  return zeros;
}

TEST_F(EnglishText, ReadsNumbersTooLongForWordsDigitByDigit) {
  for (const bool spec_serializer : {false, true}) {
    Load(spec_serializer);
    EXPECT_EQ(Say("It is 999999999999999 now."),
              "it is nine hundred ninety nine trillion nine hundred ninety nine billion nine "
              "hundred ninety nine million nine hundred ninety nine thousand nine hundred ninety "
              "nine now");
    EXPECT_EQ(Say("It is 1000000000000000 now."), "it is one" + Zeros(15) + " now");
    EXPECT_EQ(Say("1,000,000,000,000,000"), "one" + Zeros(15));
    EXPECT_EQ(Say(std::string(40, '1')).size(), std::string("one ").size() * 40 - 1);
  }
  Load(false);
  const std::string digits =
      "one two three four five six seven eight nine zero one two three four "
      "five six";
  const std::pair<std::string, std::string> cases[] = {
      {"the 1234567890123456th", "the " + digits.substr(0, digits.size() - 3) + "sixth"},
      {"the 1000000000000000th", "the one" + Zeros(14) + " zeroth"},
      {"-1234567890123456.5", "minus " + digits + " point five"},
      {"$1234567890123456", digits + " dollars"},
      {"1234567890123456%", digits + " percent"},
  };
  for (const auto& [text, spoken] : cases) EXPECT_EQ(Say(text), spoken) << text;
}

}  // namespace
}  // namespace speech::tts

namespace speech::tts {
namespace {

class NumbersInText : public EnglishText {
 protected:
  // The words between the opening and closing silences, a silence inside as ",": "floor, minus
  // five".
  std::string SayWithPauses(const std::string& text) const {
    Sentence sentence;
    sentence.add_say()->set_text(text);
    const Utterance utterance = Normalize(sentence);
    const auto& words = utterance.linguistic().words();
    std::string spoken;
    for (int i = 1; i + 1 < words.size(); ++i) {
      if (words[i].id() == "sil") {
        spoken += ",";
        continue;
      }
      spoken += (spoken.empty() ? "" : " ") + words[i].spelling();
    }
    return spoken;
  }
};

// Every sign, separator and unit written next to a number is read so that what is said has the
// value written: plainly ("one over two", "dot", digit by digit) where that is all it can say,
// but never as another number.
TEST_F(NumbersInText, SayTheValueWritten) {
  const std::pair<const char*, const char*> cases[] = {
      // A minus sign after a bracket, an equals sign or any other mark, but not after a letter or
      // a digit, where it is a hyphen.
      {"floor(-5.456)", "floor, minus five point four five six"},
      {"x=[-3, -4] and a=-2", "x equals, minus three, minus four, and a equals minus two"},
      {"\"-7\", -8% or (-$5)", "minus seven, minus eight percent or, minus five dollars"},
      {"5\xE2\x88\x92"
       "3, \xE2\x88\x92"
       "4 and \xC2\xB1"
       "2",
       "five minus three, minus four and plus or minus two"},
      {"COVID-19 in 1990-2000, 3-5% and 64-bit",
       "covid nineteen in nineteen ninety, two thousand, three, five percent and sixty four bit"},
      // A point that begins a number.
      {".0625, -.5 and (.5%)", "point zero six two five, minus point five and, point five percent"},
      {"wait...5 minutes", "wait, five minutes"},
      // Letters touching numbers.
      {"v8.6, AB2.5 and costs$4.5",
       "v eight point six, ab two point five and costs four point five dollars"},
      {"at10:30 on the2nd, x-1/2", "at ten thirty on the second, x minus one over two"},
      // A letter after an ordinal's suffix or a month's name begins no new word.
      {"2stage, PKCS12 Decoding, 1 Octo-puss and *2nd* place",
       "two stage, pkcs twelve decoding, one octo puss and second place"},
      // Times with seconds.
      {"at 09:57:35 or 10:30:00 pm",
       "at nine fifty seven and thirty five seconds or ten thirty peeem"},
      // Money that is not in whole hundredths, before or after its symbol, signed or with a
      // quantity.
      {"$3.333, $4.5 and \xC2\xA3"
       "2.5",
       "three point three three three dollars, four point five dollars and two point five pounds"},
      {"$4.5 million, $12.99, $.99 and $.5",
       "four point five million dollars, twelve dollars and ninety nine cents, ninety nine cents "
       "and point five dollars"},
      {"$5k, $2bn, $5kg and 5\xE2\x82\xAC",
       "five thousand dollars, two billion dollars, five dollars kg and five euros"},
      {"$-5 and 5-$10", "minus five dollars and five, ten dollars"},
      // Fractions, written with a bar or as one character, and a mixed number.
      {"1/2 cup, -3/4 and 1 1/2 or 1\xC2\xBD",
       "one over two cup, minus three over four and one and one over two or one and one over two"},
      {"24/7 and 12/29/2026", "twenty four seven and december twenty ninth twenty twenty six"},
      // A slash between numbers that no fraction covers, before a sign or after a dotted number.
      {"1/2%, $1/2 and 192.168.100.14/24",
       "one over two percent, one dollar over two and one hundred ninety two dot one hundred sixty "
       "eight dot one hundred dot fourteen over twenty four"},
      // Numbers joined by points.
      {"2.3.2 and 127.0.0.1",
       "two dot three dot two and one hundred twenty seven dot zero dot zero dot one"},
      {"v1.05.10", "v one dot zero five dot ten"},
      // Digits that thousands commas do not group, and leading zeros.
      {"1,0000 and 1,00,000", "one, zero zero zero zero and one, zero zero, zero zero zero"},
      {"007 and 1,000.5", "zero zero seven and one thousand point five"},
      // Units, operators and powers of ten.
      {"5\xC2\xB0"
       "C, -5\xC2\xB0 and 5\xC2\xB0"
       "Celsius",
       "five degrees celsius, minus five degrees and five degrees celsius"},
      {"3\xC3\x97"
       "4 and 6 \xC3\xB7 2",
       "three times four and six divided by two"},
      {"1.5e-3 and 2E+6",
       "one point five times ten to the minus three and two times ten to the six"},
      {"5\xC2\xB2, 2\xC2\xB9\xE2\x81\xB0, 10\xE2\x81\xBB\xC2\xB3 and 10\xE2\x81\xB0\xE2\x81\xB5",
       "five to the two, two to the ten, ten to the minus three and ten to the zero five"},
      {"2^10=1024, 10^-3 and x^2",
       "two to the ten equals one thousand twenty four, ten to the minus "
       "three and x to the two"},
      // Comparisons, and units that scale the number.
      {"x<=4, y >= 5, z!=6 and dpkg (>= 1.15)",
       "x less than or equal to four, y greater than or equal to five, z not equal to six "
       "and dpkg, greater than or equal to one point one five"},
      {"\xE2\x89\xA4"
       "5, \xE2\x89\xA5"
       "6, \xE2\x89\xA0"
       "7, \xE2\x89\x88"
       "8, 5\xE2\x80\xB0 and 5\xC2\xB5s",
       "less than or equal to five, greater than or equal to six, not equal to seven, "
       "approximately eight, five per mille and five micro s"},
      // Superscript digits after a unit, spaced from the number or not.
      {"5 m\xC2\xB2, 3cm\xC2\xB3 and 2 km\xC2\xB2",
       "five m squared, three cm cubed and two km squared"},
  };
  Load(false);
  for (const auto& [text, spoken] : cases) EXPECT_EQ(SayWithPauses(text), spoken) << text;
}

// A month and day written with a slash, two digits each as calendars write them, is a date where
// the word before says so or a leading zero shows it; alone, two other such numbers are as often
// model numbers. A date with a year needs no such word, with slashes or as ISO 8601 writes it. Any
// other pair of numbers with a slash stays a fraction, and numbers that are no date stay numbers.
TEST_F(NumbersInText, ReadDatesOfNumbersAsDates) {
  const std::pair<const char*, const char*> cases[] = {
      {"On 07/10 Nikola Tesla was born.", "on july tenth nikola tesla was born"},
      {"02/29 comes once in four years; due 12/31 each year.",
       "february twenty ninth comes once in four years, due december thirty first each year"},
      {"From 07/01-07/04 the office is closed.",
       "from july first, july fourth the office is closed"},
      {"on 02/30, 04/31, 13/01 and 00/12",
       "on two over thirty, four over thirty one, thirteen over one and zero over twelve"},
      {"1/2 cup and 3/4 mile", "one over two cup and three over four mile"},
      // After such a date, another that a joining word or a comma follows.
      {"On 11/23 and 11/24, from 07/01 to 07/04; until 12/24, 12/25 or 5/8",
       "on november twenty third and november twenty fourth, from july first to july fourth, until "
       "december twenty fourth, december twenty fifth or five over eight"},
      // Model numbers, after a name or standing alone.
      {"The PDP-11 family: the 11/23 and 11/24",
       "the pdp eleven family, the eleven over twenty three and eleven over twenty four"},
      {"The PDP-11/24 and the PDP11/45 on 11/24",
       "the pdp eleven over twenty four and the pdp eleven over forty five on november twenty "
       "fourth"},
      // With a year: month first, or day first where the first number is no month.
      {"7/3/92, 12/29/2026 and 29/12/2026",
       "july third ninety two, december twenty ninth twenty twenty six and december twenty ninth "
       "twenty twenty six"},
      {"13/13/2026 and 2/30/05", "thirteen thirteen two thousand twenty six and two thirty five"},
      {"2000-02-12, 1999-12-31 and 2000-13-01",
       "february twelfth two thousand, december thirty first nineteen ninety nine and two "
       "thousand, thirteen, zero one"},
  };
  Load(false);
  for (const auto& [text, spoken] : cases) EXPECT_EQ(SayWithPauses(text), spoken) << text;
}

// A year after a word that says it is one is read in pairs of digits, and a decade as English says
// it; other numbers of four digits stay cardinals.
TEST_F(NumbersInText, ReadYearsAndDecadesAsEnglishSaysThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"It was released in 1996.", "it was released in nineteen ninety six"},
      {"all years from 1987 to 1994",
       "all years from nineteen eighty seven to nineteen ninety four"},
      {"Copyright (C) 1996, 1997", "copyright, c, nineteen ninety six, nineteen ninety seven"},
      {"Copyright \xC2\xA9 1996, 1997 and \xC2\xA9 2021",
       "copyright nineteen ninety six, nineteen ninety seven and twenty twenty one"},
      {"Copyright 1999-2023; since 1905, 2005, 1900.",
       "copyright nineteen ninety nine, twenty twenty three, since nineteen oh five, two thousand "
       "five, nineteen hundred"},
      {"the 1980s, 1900s, 2000s and 2010's",
       "the nineteen eighties, nineteen hundreds, two thousands and twenty tens"},
      // A log's date with its time before the year; a time alone says nothing of the number.
      {"Tue Oct 18 09:40:57 1994  Ian Murdock\nDate:   Thu Jan 20 11:47:17 2022 -0700",
       "tue october eighteenth, nine forty and fifty seven seconds, nineteen ninety four ian "
       "murdock date, thu january twentieth, eleven forty seven and seventeen seconds, twenty "
       "twenty two, minus seven hundred"},
      {"at 09:40:57 1994 packets",
       "at nine forty and fifty seven seconds, one thousand nine hundred ninety four packets"},
      {"1996 cats, in 1380 ms and in 2200",
       "one thousand nine hundred ninety six cats, in one thousand three hundred eighty ms and in "
       "two thousand two hundred"},
  };
  Load(false);
  for (const auto& [text, spoken] : cases) EXPECT_EQ(SayWithPauses(text), spoken) << text;
}

// What is written is read, whatever the layout: a file listing pads the day after its month, a
// minus between a number and a one-letter name in a bracket is the formula's, and digits grouped
// the SI way are one number. A day that no month has is no date.
TEST_F(NumbersInText, DropNothingWritten) {
  const std::pair<const char*, const char*> cases[] = {
      {"1024 7 Mar  1 00:19 a\n0 Mar  1 00:19 b",
       "one thousand twenty four, seven, march first, zero nineteen a zero, march first, zero "
       "nineteen b"},
      {"0 Mar, Mar 32 and 31 Dec 0999",
       "zero mar, mar thirty two and december thirty first, zero nine nine nine"},
      {"(36-g)/39, 145-d and (1-x)",
       "thirty six minus g, over thirty nine, one hundred forty five d and, one minus x"},
      {"(n-1)/2 and (default)/usr", "n minus one, over two and, default, usr"},
      {"5-a-side and 3-D", "five a side and three d"},
      {"9 192 631 770 Hz and 299 792 458 m/s",
       "nine billion one hundred ninety two million six hundred thirty one thousand seven hundred "
       "seventy hz and two hundred ninety nine million seven hundred ninety two thousand four "
       "hundred fifty eight m s"},
      {"1 000 m, 12 345 and +1 555 123 4567",
       "one thousand m, twelve, three hundred forty five and plus one, five hundred fifty five, "
       "one "
       "hundred twenty three, four thousand five hundred sixty seven"},
  };
  Load(false);
  for (const auto& [text, spoken] : cases) EXPECT_EQ(SayWithPauses(text), spoken) << text;
}

// A ruled line is a pause, not its symbol said over and over.
TEST_F(NumbersInText, ReadRuledLinesAsPauses) {
  const std::pair<const char*, const char*> cases[] = {
      {"Title\n=====\nText", "title, text"},
      {"one ##### two ***** three ~~~~ four ---- five ++++ six ____ seven",
       "one, two, three, four, five, six, seven"},
      {"a == b, a === b", "a equals equals b, a equals equals equals b"},
  };
  Load(false);
  for (const auto& [text, spoken] : cases) EXPECT_EQ(SayWithPauses(text), spoken) << text;
}

// Numbers that only white space separates, as in tables and telephone numbers, are kept apart by
// a pause: "20 7" is not twenty-seven.
TEST_F(NumbersInText, KeepNumbersSideBySideApart) {
  const std::pair<const char*, const char*> cases[] = {
      {"Call +44 20 7946 0958 today.",
       "call plus forty four, twenty, seven thousand nine hundred forty six, zero nine five eight "
       "today"},
      {"20 7", "twenty, seven"},
      {"Mon Tue\n 1 2\n 8 9", "mon tue one, two, eight, nine"},
      {"2.5 3, 5 $10, 3 -4 and 50 10%",
       "two point five, three, five, ten dollars, three, minus four and fifty, ten percent"},
      {"1 1/2 cups, 20 cats and December 29 2026",
       "one and one over two cups, twenty cats and december twenty ninth twenty twenty six"},
  };
  Load(false);
  for (const auto& [text, spoken] : cases) EXPECT_EQ(SayWithPauses(text), spoken) << text;
}

// An asterisk between numbers, or between a bracket, a number and a name, multiplies; two of them
// or a caret raise to a power, after a name too. A footnote mark or a wildcard is not read.
TEST_F(NumbersInText, ReadOperatorsBetweenNumbersAndNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"5*10^3 years", "five times ten to the three years"},
      {"2**32 and 2 ** 10 bytes", "two to the thirty two and two to the ten bytes"},
      {"x^2 + y^2 = r^2", "x to the two plus y to the two equals r to the two"},
      {"5 * 3, 2*x, x*2 and (x+1)*2",
       "five times three, two times x, x times two and, x plus one, times two"},
      {"e^-1 and n^10", "e to the minus one and n to the ten"},
      {"lib*.so, see note* and 5* below", "lib, so, see note and five below"},
      {"x^y, branch^0, 5* and [0-9]*\\.", "x y, branch zero, five and, zero, nine"},
      // Stars of markup and ratings after a number, and a pattern after a square bracket.
      {"5** hotels, **5** items and 2**n", "five hotels, five items and two to the n"},
      {"[a-z0-9]*[a-z0-9]", "a z zero, nine, a z zero, nine"},
      // A name after an operator, and a bracket, raised to a power.
      {"f(x) = 3*x^2 and (n-1)^2",
       "f, x, equals three times x to the two and, n minus one, to the two"},
  };
  Load(false);
  for (const auto& [text, spoken] : cases) EXPECT_EQ(SayWithPauses(text), spoken) << text;
}

// A hyphen between a one-letter name and a number is a minus sign (an upper-case name only as the
// first of a bracket, as "F-16" is a name), and so is one between two such names in a formula and
// one before a time after a bracket; an abbreviation, a range of letters, a word and a name stay as
// they were.
TEST_F(NumbersInText, ReadAMinusAfterANameAndBeforeATime) {
  const std::pair<const char*, const char*> cases[] = {
      {"(U-12)*32", "u minus twelve, times thirty two"},
      {"n-1 items and i-2", "n minus one items and i minus two"},
      {"n-k+1 and (i-j), not b-d or y-m-d", "n minus k plus one and, i minus j, not b d or y m d"},
      {"[-23:59, +23:59]", "minus twenty three fifty nine, plus twenty three fifty nine"},
      {"offset (-05:00)", "offset, minus five oclock"},
      {"[a-z], X-ray, x-ray, e-mail, F-16 and COVID-19",
       "a z, x ray, x ray, e mail, f sixteen and covid nineteen"},
      // A letter straight after a number is part of a version or a code.
      {"bzip2 (0.9.5d-3), tzdata 2023c-1 and 2*n-1",
       "bzip two, zero dot nine dot five d three, tzdata two thousand twenty three c one and two "
       "times n minus one"},
      {"file[a-z:2]", "file, a z, two"},
      // Ranges of letters and names of keys in a bracket.
      {"(A-Z and a-z), (d-i) and (M-0, M-1)", "a z and a z, d i, and, m zero, m one"},
  };
  Load(false);
  for (const auto& [text, spoken] : cases) EXPECT_EQ(SayWithPauses(text), spoken) << text;
}

// Texts of installed manuals and change logs, and the faults that they showed, by kind: what each
// says, and the texts of the same look that mean something else and keep their reading.
TEST_F(NumbersInText, ReadRealTextAsItsWritersMeantIt) {
  const std::pair<const char*, const char*> cases[] = {
      // A minus between spaces in a formula; a spaced hyphen elsewhere is a dash.
      {"5 - 3 = 2", "five minus three equals two"},
      {"x = n - 1 and (n - 1) * 2", "x equals n minus one and, n minus one, times two"},
      {"is x - n * y, where", "is x minus n times y, where"},
      {"coefficients modulo 2^130 - 5, and",
       "coefficients modulo two to the one hundred thirty "
       "minus five, and"},
      {"where exp(x) - 1 would be", "where exp, x, minus one would be"},
      {"address (s_off = s - v).", "address, s off equals s minus v"},
      {"pages 10 - 20, Copyright (C) 1995 - 2003 and (1995 - 2003)",
       "pages ten, twenty, copyright, c, nineteen ninety five, two thousand three and, one "
       "thousand nine hundred ninety five, two thousand three"},
      {"Chapter 5 - A new start; redid U+2032 - U+2037",
       "chapter five, a new start, redid u plus two thousand thirty two, u plus two thousand "
       "thirty seven"},
      // A hyphen between a number and a letter is a label's, but in a formula.
      {"see section 3-k for details", "see section three k for details"},
      {"the 1-d case and 2-s intervals", "the one d case and two s intervals"},
      {"sqrt(1-x^2) and (36-g)/39",
       "sqrt, one minus x to the two, and, thirty six minus g, over thirty nine"},
      {"2^31-1, which is prime, and 2**32-1",
       "two to the thirty one minus one, which is prime, and two to the thirty two minus one"},
      {"compute a*b+c*d and a*b-c*d.",
       "compute a times b plus c times d and a times b minus c "
       "times d"},
      {"255-x = ~x and x^2-1",
       "two hundred fifty five minus x equals x and x to the two minus one"},
      {"p=24-n else a=a-b, but [tag=u-a]",
       "p equals twenty four minus n else a equals a minus b, but, tag equals u a"},
      // A list of numbers, and a decimal fraction in groups of three.
      {"#vu8(104 101 108 108 111)",
       "number vu eight, one hundred four, one hundred one, one hundred eight, one hundred eight, "
       "one hundred eleven"},
      {"power:163 164 173 176 180 752",
       "power, one hundred sixty three, one hundred sixty four, one hundred seventy three, one "
       "hundred seventy six, one hundred eighty, seven hundred fifty two"},
      {"1.602 176 634 and 6.022 140 76",
       "one point six zero two one seven six six three four and six point zero two two one four "
       "zero seven six"},
      // A power of ten before an operator.
      {"1e-9*x, 2.5e3*y and 1e-9+x",
       "one times ten to the minus nine times x, two point five times ten to the three times y "
       "and one times ten to the minus nine plus x"},
      // A month and day with a leading zero, and a date with its year first.
      {"07/10: the meeting starts.", "july tenth, the meeting starts"},
      {"2020/03/26 and 2020/3/6", "march twenty sixth twenty twenty and march sixth twenty twenty"},
      {"released on 2011/03/21 (DER - 2021/07/28, HDFFV-11192)",
       "released on march twenty first twenty eleven, der, july twenty eighth twenty twenty one, "
       "hdffv eleven thousand one hundred ninety two"},
      {"$Date: 2020/09/03 $, 5 $ and 5 \xE2\x82\xAC",
       "date, september third twenty twenty, five and five euros"},
      // A year before 1700 where no count would stand.
      {"In 1469", "in fourteen sixty nine"},
      {"In 1469 Gutenberg printed, in 1469, the press",
       "in fourteen sixty nine gutenberg printed, in fourteen sixty nine, the press"},
      {"In 1469. Then, in 1380 ms. Then",
       "in fourteen sixty nine, then, in one thousand three hundred eighty ms, then"},
      {"in 1380 ms, from 1024 to 4096 and from 1024.",
       "in one thousand three hundred eighty ms, from one thousand twenty four to four thousand "
       "ninety six and from one thousand twenty four"},
  };
  Load(false);
  for (const auto& [text, spoken] : cases) EXPECT_EQ(SayWithPauses(text), spoken) << text;
}

// "No." before a number is the word number, and the cent sign is said after the amount.
TEST_F(NumbersInText, ReadNumeroAndCents) {
  const std::pair<const char*, const char*> cases[] = {
      {"Symphony No. 6 in F major", "symphony number six in f major"},
      {"see no.7 and Nos. 5 and \xE2\x84\x96 9",
       "see number seven and numbers five and number nine"},
      {"I said No. Then I left.", "i said no, then i left"},
      {"SYMPHONY NO. 5 and NOS. 1-3, but NO. NEVER.",
       "symphony number five and numbers one, three, but no, never"},
      {"It costs 75\xC2\xA2, 1\xC2\xA2 or 2.5 \xC2\xA2 a minute.",
       "it costs seventy five cents, one cent or two point five cents a minute"},
  };
  Load(false);
  for (const auto& [text, spoken] : cases) EXPECT_EQ(SayWithPauses(text), spoken) << text;
}

// Scientific notation as programs print it is a power of ten; hexadecimal digits and codes with an
// "e" between digits are read as written.
TEST_F(NumbersInText, ReadHexadecimalDigitsAsWrittenAndPowersOfTenAsPrinted) {
  const std::pair<const char*, const char*> cases[] = {
      {"Reserved: 00e03000-00e24000",
       "reserved, zero zero e zero three zero zero zero, zero zero e twenty four thousand"},
      {"code 1e10000 and 0e5", "code one e ten thousand and zero times ten to the five"},
      {"1.500000e+03 and 2.5e-05",
       "one point five zero zero zero zero zero times ten to the three and two point five times "
       "ten "
       "to the minus five"},
      // A bare power among hexadecimal groups, and a hash.
      {"6109 2E85 B722 and commit 9042e82",
       "six thousand one hundred nine, two e eighty five b seven hundred twenty two and commit "
       "nine thousand forty two e eighty two"},
      {"3e8 m/s and 6.02E23",
       "three times ten to the eight m s and six point zero two times ten to "
       "the twenty three"},
  };
  Load(false);
  for (const auto& [text, spoken] : cases) EXPECT_EQ(SayWithPauses(text), spoken) << text;
}

}  // namespace
}  // namespace speech::tts
