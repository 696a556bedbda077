#include <gmock/gmock.h>

#include "tests/support/messages/messages.h"
#include "vocalis/framework/object.h"
#include "vocalis/japanese/number_suffix/number_suffix_word_modifier.h"

namespace speech::tts::japanese {
namespace {

using test_support::FromText;

const char kRules[] = R"(
  category { rule: 'ハ行' re: '^本$' reading_re: '^ほ' }
  category { rule: 'カ行' re: '^個$' reading_re: '^こ' }
  category { rule: '止' re: '^枚$' reading_re: '' }
  rule { name: 'ハ行' re: 'いち$' number_output: 'いっ' suffix_output: 'UNVOICED' }
  rule { name: 'ハ行' re: 'さん$' number_output: 'さん' suffix_output: 'VOICED' }
  rule { name: 'ハ行' re: 'ろく$' number_output: 'ろっ' suffix_output: 'UNVOICED' }
  rule { name: '止' }
  rule { name: '止' re: '.*' number_output: 'x' suffix_output: 'y' }
  exception_rule { re: '二十日' number_output: '*' suffix_output: 'VOICED' }
)";

class Verbalizer : public testing::Test {
 protected:
  Verbalizer() { EXPECT_TRUE(verbalizer_.Init(FromText<SuffixWordVerbalizerRules>(kRules))); }

  std::pair<std::string, std::string> Read(const std::string& number, const std::string& suffix,
                                           const std::string& number_reading,
                                           const std::string& suffix_reading,
                                           const std::string& features = "") {
    std::pair<std::string, std::string> out;
    verbalizer_.Verbalize(number, suffix, number_reading, suffix_reading, features, &out.first,
                          &out.second);
    return out;
  }

  SuffixWordVerbalizer verbalizer_;
};

TEST_F(Verbalizer, RewritesNumbersAndCounters) {
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(Read("一", "本", "いち", "ほん"), Pair("いっ", "ぽん"));
  EXPECT_EQ(Read("三", "本", "さん", "ほん"), Pair("さん", "ぼん"));
  EXPECT_EQ(Read("二", "本", "に", "ほん"), Pair("に", "ほん"));      // no entry matches
  EXPECT_EQ(Read("一", "枚", "いち", "まい"), Pair("いち", "まい"));  // a stop entry first
  EXPECT_EQ(Read("一", "冊", "いち", "さつ"), Pair("いち", "さつ"));  // no category
  EXPECT_EQ(Read("二十", "日", "にじゅう", "にち"), Pair("にじゅう", "VOICED"));
}

TEST_F(Verbalizer, TakesTheBaseReadingAndSpecialCategoriesFromFeatures) {
  using Pair = std::pair<std::string, std::string>;
  // Field 11 is the base reading in katakana, field 14 a form other than the base form.
  const std::string features = "名詞,接尾,*,*,*,*,*,*,*,*,*,ホン,*,*,連用形";
  EXPECT_EQ(Read("一", "本", "いち", "ぽ", features), Pair("いっ", "ぽん"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Read("一", "本", "いち", "ほん", "ハ半濁"), Pair("いち", "ほん"));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Could not find rewrite rule [ハ半濁]."));
}

TEST(SuffixWordVerbalizer, TransformsTheFirstKana) {
  struct Case {
    const char* reading;
    const char* operation;
    const char* result;
  };
  for (const Case& c : std::vector<Case>{{"ほん", "VOICED", "ぼん"},
                                         {"ほん", "UNVOICED", "ぽん"},
                                         {"わ", "VOICED", "ば"},
                                         {"わ", "UNVOICED", "ぱ"},
                                         {"が", "VOICED", "が"},
                                         {"つ", "VOICED", "づ"},
                                         {"か", "UNVOICED", "か"},
                                         {"ほん", "*", "ほん"},
                                         {"ほん", "ぼん", "ぼん"},
                                         {"", "VOICED", ""}}) {
    EXPECT_EQ(SuffixWordVerbalizer::TransformSuffixReading(c.reading, c.operation), c.result)
        << c.reading << " " << c.operation;
  }
  // Only the first character can change; one that does not, a NUL among them, stays as it was.
  const std::string with_nul(
      "\0"
      "ほん",
      7);
  EXPECT_EQ(SuffixWordVerbalizer::TransformSuffixReading(with_nul, "VOICED"), with_nul);
  EXPECT_EQ(SuffixWordVerbalizer::TransformSuffixReading(with_nul, "UNVOICED"), with_nul);
}

TEST(SuffixWordVerbalizer, RefusesPatternsThatDoNotCompile) {
  SuffixWordVerbalizer verbalizer;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(
      verbalizer.Init(FromText<SuffixWordVerbalizerRules>("rule { name: 'a' re: '(' "
                                                          "number_output: '' "
                                                          "suffix_output: '' }")));
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("Failed to compile [(]."));
}

TEST(NumberSuffixWordModifier, RewritesTheWordIdsOfNumberAndCounterPairs) {
  auto verbalizer = std::make_unique<SuffixWordVerbalizer>();
  ASSERT_TRUE(verbalizer->Init(FromText<SuffixWordVerbalizerRules>(kRules)));
  NumberSuffixWordModifier modifier;
  ASSERT_TRUE(modifier.Init(std::move(verbalizer)));
  Utterance utterance = FromText<Utterance>(R"(
    linguistic {
      tokens { name: '一' user_features: '名詞,数' links { first_child: 0 last_child: 0 } }
      tokens { name: '本' user_features: '名詞,接尾,助数詞' links { first_child: 1 last_child: 1 } }
      tokens { name: '数' user_features: '名詞,数' links { first_child: 2 last_child: 2 } }
      tokens { name: '本' user_features: '名詞,接尾,助数詞' links { first_child: 3 last_child: 3 } }
      tokens { name: '六' user_features: '名詞,数' links { first_child: 4 last_child: 4 } }
      tokens { name: '本' user_features: '名詞,接尾,助数詞' links { first_child: 5 last_child: 9 } }
      words { id: 'いち_2' }
      words { id: 'ほん_1' }
      words { id: 'すう_0' }
      words { id: 'ほん_1' }
      words { id: 'ろく' }
      words { id: 'ほん_1' }
    })");
  ASSERT_TRUE(modifier.Process(&utterance));
  const auto& words = utterance.linguistic().words();
  EXPECT_EQ(words[0].id(), "いっ_2");
  EXPECT_EQ(words[1].id(), "ぽん_1");
  EXPECT_EQ(words[2].id(), "すう_0");  // 数 is no counted number
  EXPECT_EQ(words[3].id(), "ほん_1");
  EXPECT_EQ(words[4].id(), "ろく");  // an id without an accent has no reading to rewrite
  EXPECT_EQ(words[5].id(), "ほん_1");
}

TEST(NumberSuffixStages, RegisterTheirBuilderAndStream) {
  for (const char* name :
       {"NumberSuffixWordModifierResourceBuilder", "JapaneseNumberSuffixWordModifierStream"}) {
    std::unique_ptr<sarno::Object> object;
    EXPECT_TRUE(sarno::InstantiateRegistered(name, &object).ok()) << name;
  }
}

}  // namespace
}  // namespace speech::tts::japanese
