#include "vocalis/textnorm/lseq/lseq_classifier.h"

#include <gmock/gmock.h>

#include <limits>

#include "tests/support/grammar/rule_builder.h"
#include "tests/support/messages/messages.h"
#include "vocalis/framework/object.h"
#include "vocalis/framework/text/portable_text.h"
#include "vocalis/lexicon/flexible_lexicon.h"

namespace speech::tts {
namespace {

using namespace nlp_fst::rules;
using test_support::FromText;

constexpr size_t kWeights = 1 << 16;

// A model in which each of the given features weighs 10 and every other 0.
CompactRankerModel Model(const std::vector<std::string>& features, size_t size = kWeights) {
  CompactRankerModel model;
  model.set_hash_function("TextHash32");
  for (size_t i = 0; i < size; ++i) model.add_weight(0);
  for (const std::string& f : features) {
    model.set_weight(TextHash32(f.data(), f.size()) % size, 10);
  }
  return model;
}

class Lseq : public testing::Test {
 protected:
  Lseq() {
    grammar_ = MakeGrammar({{"ABSTRACTIFY", OneOrMore(CopyAnyExcept(""))}});
    CHECK(lexicon_.LoadFromProto(FromText<LexiconProto>(
        "header: '' legal_vowels: 'a0 a1' w { id: 'cde' s { id: '0' v: 'cde' } "
        "p { id: 'p' v: 'a1' } c: '0' }")));
  }

  bool Init(const CompactRankerModel& model, const std::string& language = "en") {
    return classifier_.Init(model, language, &lexicon_, grammar_.get());
  }

  std::unique_ptr<GrmManager> grammar_;
  FlexibleLexicon lexicon_;
  LseqClassifier classifier_;
};

TEST_F(Lseq, WithoutWeightsEveryWordIsReadAsAWord) {
  for (const size_t size : {kWeights, size_t{0}}) {
    ASSERT_TRUE(Init(Model({}, size)));
    LseqClassifier::Classification c;
    ASSERT_TRUE(classifier_.ClassifyLetterSequence("x", &c));
    EXPECT_EQ(c.tagging, "A");
    EXPECT_EQ(c.score, 0);
    ASSERT_TRUE(classifier_.ClassifyLetterSequence("abc", &c));
    EXPECT_EQ(c.tagging, "AAA");
    EXPECT_EQ(c.first_run, "abc");
    EXPECT_EQ(c.second_run, "");
  }
  CompactRankerModel other = Model({}, 1);
  other.set_hash_function("md5");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Init(other));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Unknown hash function: md5"));
}

// A tagging must score above the lowest float: NaN weights, or sums that reach no higher, tag
// nothing, and an EXL token is left exactly as it was.
TEST_F(Lseq, TagsNothingWhenNoScoreExceedsTheLowestFloat) {
  for (const float weight :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::lowest(),
        -std::numeric_limits<float>::infinity()}) {
    CompactRankerModel model = Model({}, 1);
    model.set_weight(0, weight);
    ASSERT_TRUE(Init(model));
    LseqClassifier::Classification c;
    EXPECT_FALSE(classifier_.ClassifyLetterSequence("x", &c)) << weight;
    EXPECT_EQ(c.tagging, "") << weight;
    Utterance utterance = FromText<Utterance>(
        "linguistic { tokens { name: 'Qz' spelling: 'qz' type: EXL letters: 'q' } }");
    const Utterance before = utterance;
    ASSERT_TRUE(classifier_.Process(&utterance, true));
    EXPECT_EQ(utterance.linguistic().DebugString(), before.linguistic().DebugString()) << weight;
  }
}

TEST_F(Lseq, SplitsAMixedTokenIntoLettersAndAWord) {
  ASSERT_TRUE(Init(Model({"#abcd:#LLAA"})));
  Utterance utterance = FromText<Utterance>(R"(
    linguistic {
      tokens { name: 'abcde' spelling: 'abcde' type: EXL start_index: 10 end_index: 14
               links { parent: 3 } }
    })");
  ASSERT_TRUE(classifier_.Process(&utterance, false));
  ASSERT_EQ(utterance.linguistic().tokens_size(), 2);
  const Token& letters = utterance.linguistic().tokens(0);
  const Token& word = utterance.linguistic().tokens(1);
  EXPECT_EQ(letters.name(), "ab");
  EXPECT_EQ(letters.letters(), "ab");
  EXPECT_EQ(letters.type(), Token::SEMIOTIC_CLASS);
  EXPECT_EQ(letters.start_index(), 10u);
  EXPECT_EQ(letters.end_index(), 11u);
  EXPECT_EQ(word.name(), "cde");
  EXPECT_EQ(word.type(), Token::WORD);
  EXPECT_EQ(word.wordid(), "cde");
  EXPECT_EQ(word.start_index(), 12u);
  EXPECT_EQ(word.end_index(), 14u);
  EXPECT_EQ(word.links().parent(), 3);
}

TEST_F(Lseq, SpellsAWholeTokenAsLetters) {
  ASSERT_TRUE(Init(Model({"#nhk#:#LLL#"})));
  Utterance utterance =
      FromText<Utterance>("linguistic { tokens { name: 'nhk' spelling: 'nhk' type: EXL } }");
  ASSERT_TRUE(classifier_.Process(&utterance, false));
  const Token& token = utterance.linguistic().tokens(0);
  EXPECT_EQ(token.type(), Token::SEMIOTIC_CLASS);
  EXPECT_EQ(token.letters(), "nhk");
  EXPECT_FALSE(token.has_spelling());
}

TEST_F(Lseq, NormalizesTelephonePartsAndDomainLabels) {
  ASSERT_TRUE(Init(Model({"#nhk#:#LLL#", "#www#:#LLL#", "#jp#:#LL#"})));
  Utterance utterance = FromText<Utterance>(R"(
    linguistic {
      tokens { type: SEMIOTIC_CLASS telephone { number_part: 'AB1' number_part: 'NHK' } }
      tokens { type: SEMIOTIC_CLASS electronic { domain: 'www.NHK.Or..jp' } }
    })");
  ASSERT_TRUE(classifier_.Process(&utterance, false));
  EXPECT_THAT(utterance.linguistic().tokens(0).telephone().number_part(),
              testing::ElementsAre("ab1", "NHK"));
  EXPECT_EQ(utterance.linguistic().tokens(1).electronic().domain(), "www.N H K.or..jp");

  // The lines quote the record on one line and the score in its shortest form (the copied
  // abstraction counts the weighted feature twice).
  Utterance noted = FromText<Utterance>(
      "linguistic { tokens { type: SEMIOTIC_CLASS telephone { number_part: 'NHK' } } }");
  ASSERT_TRUE(classifier_.Process(&noted, true));
  const auto& lines = noted.diagnostics().textnorm().stream_diagnostics(0).operation();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].code_diagnostic(),
            "Normalized telephone [number_part: \"NHK\" ] to [number_part: \"NHK\" ]");
  EXPECT_EQ(lines[1].code_diagnostic(), "with score 20");

  ASSERT_TRUE(Init(Model({"#nhk#:#LLL#"}), "de"));
  Utterance german = FromText<Utterance>(
      "linguistic { tokens { type: SEMIOTIC_CLASS electronic { domain: 'NHK.de' } } }");
  ASSERT_TRUE(classifier_.Process(&german, false));
  EXPECT_EQ(german.linguistic().tokens(0).electronic().domain(), "NHK.de");
}

TEST_F(Lseq, CandidatesChangeTagAtMostOnce) {
  ASSERT_TRUE(Init(Model({"#aba#:#ALA#", "#ab:#AL"})));
  LseqClassifier::Classification c;
  ASSERT_TRUE(classifier_.ClassifyLetterSequence("aba", &c));
  EXPECT_EQ(c.tagging, "ALL");  // ALA is never a candidate
  EXPECT_EQ(c.first_run, "a");
  EXPECT_EQ(c.second_run, "ba");
  std::string word = "aba";
  classifier_.NormalizeLetterSequence(c, true, &word);
  EXPECT_EQ(word, "a B A");
}

TEST(LseqStages, RegisterTheirBuilderAndStream) {
  for (const char* name : {"LseqClassifierResourceBuilder", "LseqClassifierStream"}) {
    std::unique_ptr<sarno::Object> object;
    EXPECT_TRUE(sarno::InstantiateRegistered(name, &object).ok()) << name;
  }
}

}  // namespace
}  // namespace speech::tts
