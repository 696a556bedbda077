#include <gmock/gmock.h>

#include <thread>

#include "platform/android/host_log.h"
#include "tests/support/damage/damage.h"
#include "tests/support/fake_jvm/fake_jvm.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/support/japanese/japanese_front_end.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/messages/messages.h"
#include "vocalis/japanese/tokenizer/classify_grm.h"
#include "vocalis/japanese/tokenizer/japanese_tokenizer_kiru.h"
#include "vocalis/lexicon/flexible_lexicon.h"

namespace speech::tts::japanese {
namespace {

using kiru::SegmentConstraint;
using kiru::SegmentRecord;
using test_support::FromText;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace nlp_fst::rules;

const Rule& Digits() {
  static const Rule* digits = new Rule(OneOrMore(CopyAnyOf("0123456789")));
  return *digits;
}

// "TOKENIZE" reads a number without 9s, with or without the counter context, as a cardinal whose
// name is the text it covers, and a lone 9 as no token at all; "CLASSIFY" reads a number, or hours
// and minutes.
std::unique_ptr<GrmManager> Grammar() {
  const Rule tokenize = Union(
      {Concatenate({Cross("", "tokens { cardinal { integer: \""), OneOrMore(CopyAnyOf("012345678")),
                    Optional(Cross(" COUNTER_SUFFIX_CONTEXT", "")), Cross("", "\" } } ")}),
       Concatenate({Cross("9", ""), Optional(Cross(" COUNTER_SUFFIX_CONTEXT", ""))})});
  const Rule classify = Union({Concatenate({Cross("", "cardinal { integer: \""), Digits(),
                                            Optional(Cross(" ", "")), Cross("", "\" }")}),
                               Concatenate({Cross("", "time { hours: "), Digits(),
                                            Cross(":", " minutes: "), Digits(), Cross("", " }")}),
                               Cross("bad", "cardinal { no_such_field: 1 }")});
  return MakeGrammar({{"TOKENIZE", tokenize}, {"CLASSIFY", classify}});
}

std::string Describe(const Token& token) {
  std::string text = token.name() + "/" + (token.has_type() ? Token::Type_Name(token.type()) : "-");
  if (token.has_wordid()) text += "/" + token.wordid();
  if (token.has_cardinal()) text += "/#" + token.cardinal().integer();
  return text;
}

std::vector<std::string> Describe(const Utterance& utterance) {
  std::vector<std::string> tokens;
  for (const Token& token : utterance.linguistic().tokens()) tokens.push_back(Describe(token));
  return tokens;
}

class KiruTokenizer : public testing::Test {
 protected:
  KiruTokenizer() : grammar_(Grammar()) {
    EXPECT_TRUE(tokenizer_.Init(grammar_.get(), test_support::JapaneseDictionaryImage()));
  }

  Utterance Tokenize(const std::string& sentence) const {
    Utterance utterance;
    *utterance.mutable_sentence() = FromText<Sentence>(sentence);
    EXPECT_TRUE(tokenizer_.Process(&utterance, false));
    return utterance;
  }

  const test_support::FakeJvm jvm_;
  std::unique_ptr<GrmManager> grammar_;
  JapaneseTokenizerKiru tokenizer_;
};

TEST(KiruTokenizerInput, PlacesBoundariesAfterDigitsAndNoneInsideWordsOrMorae) {
  const auto positions = [](const std::string& text) {
    std::vector<std::string> found;
    for (const SegmentConstraint& c : JapaneseTokenizerKiru::ComputeBoundaryConstraints(text)) {
      found.push_back((c.kind == SegmentConstraint::BOUNDARY ? "B" : "N") +
                      std::to_string(c.position));
    }
    return found;
  };
  EXPECT_THAT(positions("3kg"), ElementsAre("B1", "N2"));
  EXPECT_THAT(positions("aB"), ElementsAre());
  EXPECT_THAT(positions("AB"), ElementsAre("N1"));
  EXPECT_THAT(positions("Ab"), ElementsAre("N1"));
  EXPECT_THAT(positions("123"), ElementsAre("N1", "N2"));
  EXPECT_THAT(positions("きゃー"), ElementsAre("N3", "N6"));
  EXPECT_THAT(positions("ペン3本"), ElementsAre("B7"));
}

TEST(KiruTokenizerInput, JoinsTheInputsAndPlacesEachConstraintInTheJoinedText) {
  const test_support::FakeJvm jvm;
  const std::vector<InputText> inputs = {
      FromText<InputText>("text: \"3kg\""),
      FromText<InputText>("text: \"  \" pronunciation: \"あ\""),  // empty once normalised
      FromText<InputText>("text: \"ペン\" pronunciation: \"ぺん\""),
      FromText<InputText>("text: \" 3kg\""),
  };
  std::string text;
  std::vector<SegmentConstraint> constraints;
  JapaneseTokenizerKiru::BuildSegmenterInput(inputs, &text, &constraints);
  EXPECT_EQ(text, "3kgペン3kg");
  std::vector<std::string> found;
  for (const SegmentConstraint& c : constraints) {
    std::string kind = c.kind == SegmentConstraint::BOUNDARY  ? "B"
                       : c.kind == SegmentConstraint::READING ? "R"
                                                              : "N";
    if (c.kind == SegmentConstraint::READING) {
      kind += c.reading + ":" + std::to_string(c.length) + "@";
    }
    found.push_back(kind + std::to_string(c.position));
  }
  EXPECT_THAT(found, ElementsAre("B1", "N2", "Rぺん:6@3", "B10", "N11"));
}

TEST(KiruTokenizerInput, NormalisesDashesSeparatorsAndSpacesBetweenKanji) {
  const test_support::FakeJvm jvm;
  const std::pair<std::string, std::string> cases[] = {
      {"2ー3", "2-3"},         {"1ー2ー3", "1-2ー3"},  // matches do not overlap
      {"1\u22122", "1-2"},     {"A-1", "A1"},         {"3・4", "3-4"},
      {"ア=イ", "ア イ"},  // "=" becomes a middle dot, which becomes a space
      {"東京 \t駅", "東京駅"}, {"  ペン  ", "ペン"},  {"ハ\u309A", "ハ"},
  };
  for (const auto& [text, normalized] : cases) {
    EXPECT_EQ(JapaneseTokenizerKiru::NormalizeTokenizerInput(text), normalized) << text;
  }
}

TEST(KiruTokenizerInput, KeepsTheTextWhenTheNormaliserFails) {
  const test_support::FakeJvm jvm([](auto&, auto&) { return std::nullopt; });
  EXPECT_EQ(JapaneseTokenizerKiru::NormalizeTokenizerInput(" 犬2ー3 "), "犬2-3");
}

TEST_F(KiruTokenizer, ReadsWordsAndHandsNumberGroupsToTheGrammar) {
  const Utterance utterance = Tokenize("say { text: 'ペンを3本買う' }");
  EXPECT_THAT(Describe(utterance), ElementsAre("/PUNCT", "ペン/WORD/ぺん_1", "を/WORD/を_0", "3/-",
                                               "本/WORD/ほん_1", "買う/WORD/かう_0", "/PUNCT"));
  const Token& pen = utterance.linguistic().tokens(1);
  EXPECT_EQ(pen.spelling(), "ぺん");
  EXPECT_EQ(pen.user_features(), "名詞,一般,*,*,*,*,*,*");
  EXPECT_TRUE(pen.next_space());
  const Token& three = utterance.linguistic().tokens(3);
  EXPECT_EQ(three.user_features(), "名詞,数,*,*,*,*,*,*");
  EXPECT_FALSE(three.has_start_index());
  for (int t = 1; t < 6; ++t) EXPECT_EQ(utterance.linguistic().tokens(t).links().parent(), 0);
  for (const int t : {0, 6}) {
    EXPECT_TRUE(utterance.linguistic().tokens(t).phrase_break());
    EXPECT_FALSE(utterance.linguistic().tokens(t).links().has_parent());
  }
}

TEST_F(KiruTokenizer, KeepsANumberGroupThatTheGrammarReadsAsNoToken) {
  EXPECT_THAT(
      Describe(Tokenize("say { text: '犬が9匹' }")),
      ElementsAre("/PUNCT", "犬/WORD/いぬ_2", "が/WORD/が_0", "9/-", "匹/WORD/ひき_2", "/PUNCT"));
}

TEST_F(KiruTokenizer, MakesTokensOfWordsPausesAndValuesFromMarkup) {
  const Utterance utterance = Tokenize(
      "say { words: 'いぬ_2  はし' } say { pause: 0.25 } say { cardinal { integer: '7' } }"
      " say { word_sequence { id: 'えき_1' variant: 'v' } }");
  EXPECT_THAT(Describe(utterance), ElementsAre("/PUNCT", "/WORD/いぬ_2", "/WORD/はし", "/PUNCT/sil",
                                               "/SEMIOTIC_CLASS/#7", "/WORD/えき_1", "/PUNCT"));
  EXPECT_FLOAT_EQ(utterance.linguistic().tokens(3).pause_duration(), 0.25f);
  EXPECT_EQ(utterance.linguistic().tokens(5).variant(), "v");
  EXPECT_EQ(utterance.linguistic().tokens(4).links().parent(), 2);
}

TEST_F(KiruTokenizer, AWordWithoutAKanaReadingIsAPhraseBreak) {
  const Utterance utterance = Tokenize("say { text: '犬★橋' }");
  EXPECT_THAT(Describe(utterance),
              ElementsAre("/PUNCT", "犬/WORD/いぬ_2", "★/PUNCT", "橋/WORD/はし_2", "/PUNCT"));
  EXPECT_TRUE(utterance.linguistic().tokens(2).phrase_break());
}

TEST_F(KiruTokenizer, ReadsTheGlyphForGoingAfterAPlaceName) {
  EXPECT_THAT(Describe(Tokenize("say { text: '東京行' }")),
              ElementsAre("/PUNCT", "東京/WORD/とうきょう_0", "行/WORD/ゆき_0", "/PUNCT"));
  EXPECT_THAT(Describe(Tokenize("say { text: '東京駅行' }")),
              ElementsAre("/PUNCT", "東京/WORD/とうきょう_0", "駅/WORD/えき_1", "行/WORD/ゆき_0",
                          "/PUNCT"));
  EXPECT_THAT(Describe(Tokenize("say { text: '犬行' }")),
              ElementsAre("/PUNCT", "犬/WORD/いぬ_2", "行/WORD/こう_1", "/PUNCT"));
}

TEST_F(KiruTokenizer, SegmentsTextsTogetherUnderAVerbalReading) {
  const Utterance utterance = Tokenize(
      "say { text: '犬' } say { verbal_info { text: '橋' pronunciation: 'キョウ' } }"
      " say { text: 'を' }");
  EXPECT_THAT(Describe(utterance), ElementsAre("/PUNCT", "犬/WORD/いぬ_2", "橋/WORD/きょう_0",
                                               "を/WORD/を_0", "/PUNCT"));
  for (int t = 1; t < 4; ++t) EXPECT_FALSE(utterance.linguistic().tokens(t).links().has_parent());

  const host::LogCapture log;
  Utterance morphed;
  *morphed.mutable_sentence() = FromText<Sentence>(
      "say { text: '犬' voicemod { } } say { verbal_info { text: '橋' pronunciation: 'ハシ' } }");
  EXPECT_FALSE(tokenizer_.Process(&morphed, false));
  EXPECT_TRUE(log.Contains("Currently doesn't support voice morphing with partial reading."));
}

// Whatever breaks in the image is found by Init, which refuses it; an image that it takes
// segments every text.
TEST_F(KiruTokenizer, RefusesDamagedCopiesOfTheDictionaryAtInit) {
  int refused = 0;
  testing::internal::CaptureStderr();
  test_support::ForEachDamagedCopy(test_support::JapaneseDictionaryImage(), [&](const auto& bytes) {
    JapaneseTokenizerKiru tokenizer;
    if (!tokenizer.Init(grammar_.get(), bytes)) {
      ++refused;
      return;
    }
    for (const char* text : {"ペンを3本買う", "東京駅行", "犬が12匹", "犬★橋"}) {
      Utterance utterance;
      *utterance.mutable_sentence() =
          FromText<Sentence>(std::string("say { text: '") + text + "' }");
      tokenizer.Process(&utterance, false);
    }
  });
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_GT(refused, 0);
  EXPECT_THAT(logged, testing::HasSubstr("Failed to initialize Kiru segmenter."));
}

TEST_F(KiruTokenizer, ServesConcurrentRequestsWithOneSegmenter) {
  const std::vector<std::string> sentences = {"ペンを3本買う", "東京駅行", "犬が12匹", "犬★橋"};
  std::vector<std::vector<std::string>> expected;
  for (const std::string& text : sentences) {
    expected.push_back(Describe(Tokenize("say { text: '" + text + "' }")));
  }
  constexpr int kThreads = 4;
  constexpr int kRounds = 25;
  std::vector<int> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const size_t s = (t + round) % sentences.size();
        if (Describe(Tokenize("say { text: '" + sentences[s] + "' }")) != expected[s]) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_THAT(mismatches, ElementsAre(0, 0, 0, 0));
}

class Classifier : public testing::Test {
 protected:
  Classifier() : grammar_(Grammar()) {
    const auto entry = [](const std::string& id, const std::string& spelling) {
      return " w { id: '" + id + "' s { id: '0' v: '" + spelling + "' } p { id: 'full' v: 'a1' }" +
             " c: '0' }";
    };
    const LexiconProto entries =
        FromText<LexiconProto>("header: '' legal_vowels: 'a1'" + entry("neko", "neko") +
                               entry("hashi_1", "hashi") + entry("hashi_2", "hashi"));
    EXPECT_TRUE(lexicon_.LoadFromProto(entries));
    EXPECT_TRUE(classifier_.Init(grammar_.get(), &test_support::SmallPhonology(), &lexicon_));
  }

  Utterance Classify(const std::vector<std::string>& names, bool spaced = false) const {
    Utterance utterance;
    for (const std::string& name : names) {
      Token* token = utterance.mutable_linguistic()->add_tokens();
      token->set_name(name);
      token->set_next_space(spaced);
    }
    EXPECT_TRUE(classifier_.Process(&utterance, false));
    return utterance;
  }

  std::unique_ptr<GrmManager> grammar_;
  FlexibleLexicon lexicon_;
  ClassifyGrm classifier_;
};

TEST_F(Classifier, ReadsAWindowOfTokensAsOneValue) {
  const Utterance utterance = Classify({"12", ":", "30", "neko"});
  EXPECT_THAT(Describe(utterance), ElementsAre("12/SEMIOTIC_CLASS", ":/SEMIOTIC_CLASS",
                                               "30/SEMIOTIC_CLASS", "neko/WORD/neko"));
  EXPECT_EQ(utterance.linguistic().tokens(0).time().hours(), 12);
  EXPECT_EQ(utterance.linguistic().tokens(0).time().minutes(), 30);
  EXPECT_FALSE(utterance.linguistic().tokens(0).skip());
  EXPECT_TRUE(utterance.linguistic().tokens(1).skip());
  EXPECT_TRUE(utterance.linguistic().tokens(2).skip());
}

TEST_F(Classifier, TypesWhatNoWindowReadsFromTheLexicon) {
  const Utterance utterance = Classify({"7", "hashi", "zzz", "犬"}, true);
  EXPECT_THAT(Describe(utterance), ElementsAre("7/SEMIOTIC_CLASS/#7", "hashi/HOMOGRAPH", "zzz/EXL",
                                               "犬/SEMIOTIC_CLASS"));
  EXPECT_EQ(utterance.linguistic().tokens(3).verbatim(), "犬");
  EXPECT_EQ(utterance.linguistic().tokens(2).spelling(), "zzz");
}

TEST_F(Classifier, StopsAtAGrammarResultThatIsNoToken) {
  const host::LogCapture log;
  Utterance utterance;
  for (const char* name : {"7", "bad", "8"}) {
    utterance.mutable_linguistic()->add_tokens()->set_name(name);
  }
  EXPECT_FALSE(classifier_.Process(&utterance, false));
  EXPECT_TRUE(log.Contains("Failed to parse token generated from [bad] using grammar [CLASSIFY]"));
  EXPECT_EQ(utterance.linguistic().tokens(0).type(), Token::SEMIOTIC_CLASS);
  EXPECT_FALSE(utterance.linguistic().tokens(2).has_type());
}

TEST_F(Classifier, LeavesTypedTokensAlone) {
  Utterance utterance;
  Token* typed = utterance.mutable_linguistic()->add_tokens();
  typed->set_name("12");
  typed->set_type(Token::WORD);
  typed->set_wordid("じゅうに_3");
  EXPECT_TRUE(classifier_.Process(&utterance, false));
  EXPECT_THAT(Describe(utterance), ElementsAre("12/WORD/じゅうに_3"));
}

}  // namespace
}  // namespace speech::tts::japanese
