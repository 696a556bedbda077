#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/crf_model/crf_model_writer.h"
#include "tests/support/files/test_files.h"
#include "tests/support/japanese/japanese_front_end.h"
#include "tests/support/messages/messages.h"
#include "vocalis/japanese/accent/accent_modifier.h"

namespace speech::tts::japanese {
namespace {

using test_support::FromText;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::vector<std::string> KiruColumns(const AccentLabelerInput& input) {
  std::vector<std::string> columns;
  EXPECT_TRUE(ALFeaturesForKiru().Extract(input, &columns));
  return columns;
}

TEST(AccentFeatures, DescribeTheMoraeAroundTheNucleus) {
  // がっこう has the morae が っ こ う.
  struct Case {
    std::string accent;
    std::string relative;
    std::string before, at, after;
  };
  const Case cases[] = {
      {"0", "non", "*", "*", "が"},   {"1", "*", "*", "が", "っ"}, {"3", "こう", "っ", "こ", "う"},
      {"4", "last", "こ", "う", "*"}, {"*", "*", "*", "*", "*"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> columns =
        KiruColumns({"学校", "ガッコウ", c.accent, "名詞,一般,*,*"});
    ASSERT_EQ(columns.size(), 18u);
    EXPECT_THAT(columns, ElementsAreArray<std::string>(
                             {"学校", "がっこう", c.accent, "名詞,一般", "*", "*", "4", c.relative,
                              "*", "1", "*", "が", "っ", c.before, c.at, c.after, "こ", "う"}))
        << c.accent;
  }
  const std::vector<std::string> one = KiruColumns({"きゃ", "きゃ", "1", "*"});
  EXPECT_EQ(one[6], "1");
  EXPECT_EQ(one[7], "last");
  EXPECT_EQ(one[8], "1");
}

TEST(AccentFeatures, MarkCountersAndKeepSeparatorsOutOfColumns) {
  const std::vector<std::string> counter =
      KiruColumns({"本", "ほん", "1", "名詞,接尾,助数詞,*,*,*,*,*"});
  EXPECT_EQ(counter[3], "名詞,接尾,助数詞");
  EXPECT_EQ(counter[5], "1");
  const std::vector<std::string> number = KiruColumns({"3", "さん", "0", "名詞,数,*,*"});
  EXPECT_EQ(number[3], "名詞,数");
  EXPECT_EQ(number[4], "1");
  const std::vector<std::string> spaced = KiruColumns({"a b\tc", "は し", "x", "*"});
  EXPECT_EQ(spaced[0], "a_b_c");
  EXPECT_EQ(spaced[1], "は_し");
  EXPECT_EQ(spaced[2], "*") << "an accent that is not a number ends the accent features";
}

TEST(AccentFeatures, UniDicColumnsReadTheFeatureLineAndAccentRules) {
  std::vector<std::string> fields(26, "");
  fields[0] = "名詞";
  fields[1] = "普通名詞";
  fields[4] = "f4";
  fields[24] = "\"動詞%F2@0,\"";
  fields[25] = "M4@1";
  std::string line;
  for (const std::string& f : fields) line += (line.empty() ? "" : ",") + f;
  std::vector<std::string> columns;
  ASSERT_TRUE(ALFeaturesFromUniDic().Extract({"走る", "はしる", "2", line}, &columns));
  ASSERT_EQ(columns.size(), 30u);
  EXPECT_EQ(columns[2], "名詞-普通名詞");
  EXPECT_EQ(columns[3], "f4");
  EXPECT_EQ(columns[4], "*");
  EXPECT_EQ(columns[8], "M4@1");
  EXPECT_EQ(columns[9], "動詞%F2@0,");
  EXPECT_EQ(columns[25], "2");
  EXPECT_EQ(columns[26], "動詞%F2@0");
  EXPECT_EQ(columns[27], "*");
  EXPECT_EQ(columns[29], "1") << "M4 moves an accent above 1 back by the count";
  const std::string text = ALFeaturesFromUniDic().CreateTemplate();
  EXPECT_THAT(text, ::testing::StartsWith("UU-2_01:%x[-2,1]\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("\nUB-2_-1_01:%x[-2,1]/%x[-1,1]\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("\nUS00:%x[-1,9]/%x[0,25]\nUS01:%x[0,9]/%x[0,25]\n"));
  EXPECT_THAT(text, ::testing::EndsWith("\nUS23:%x[1,28]/%x[0,29]\nB\n"));
}

// A labeller that answers from a table, or not at all.
class FixedLabeler : public AccentLabelerInterface {
 public:
  explicit FixedLabeler(std::vector<std::string> labels) : labels_(std::move(labels)) {}
  void Label(const std::vector<AccentLabelerInput>& inputs,
             std::vector<std::string>* labels) const override {
    seen = inputs;
    if (labels_.size() == inputs.size()) *labels = labels_;
  }
  mutable std::vector<AccentLabelerInput> seen;

 private:
  std::vector<std::string> labels_;
};

// Words with the given ids, each the only word of its own token.
Utterance Words(const std::vector<std::string>& ids) {
  Utterance utterance;
  for (size_t i = 0; i < ids.size(); ++i) {
    Token* token = utterance.mutable_linguistic()->add_tokens();
    token->set_name("t" + std::to_string(i));
    token->set_user_features("名詞,一般,*");
    token->mutable_links()->set_first_child(i);
    token->mutable_links()->set_last_child(i);
    Word* word = utterance.mutable_linguistic()->add_words();
    word->set_id(ids[i]);
    word->mutable_links()->set_parent(i);
  }
  return utterance;
}

std::vector<std::string> Ids(const Utterance& utterance) {
  std::vector<std::string> ids;
  for (const Word& word : utterance.linguistic().words()) {
    ids.push_back(word.id() + (word.pitch_accent_phrase_start() ? "^" : ""));
  }
  return ids;
}

TEST(AccentModifier, WritesLabelledAccentsAndPhraseStarts) {
  const FixedLabeler labeler({"B-0", "I-3", "B-1"});
  const JapaneseAccentModifier modifier(&labeler);
  Utterance utterance = Words({"sil", "はし_2", "はし_02", "ぺん", "sil"});
  ASSERT_TRUE(modifier.Process(&utterance));
  EXPECT_THAT(Ids(utterance), ElementsAre("sil", "はし_0^", "はし_3", "ぺん_1^", "sil"));
  ASSERT_EQ(labeler.seen.size(), 3u);
  EXPECT_EQ(labeler.seen[1].accent, "2") << "leading zeros are dropped";
  EXPECT_EQ(labeler.seen[2].reading, "ぺん");
  EXPECT_EQ(labeler.seen[2].accent, "*");
  EXPECT_EQ(labeler.seen[0].surface, "t1");
  EXPECT_EQ(labeler.seen[0].features, "名詞,一般,*");
}

TEST(AccentModifier, HandlesShortAndBrokenUtterances) {
  const host::LogCapture log;
  const FixedLabeler none({});
  const JapaneseAccentModifier modifier(&none);
  Utterance silent = Words({"sil", "sil"});
  EXPECT_TRUE(modifier.Process(&silent));
  EXPECT_THAT(Ids(silent), ElementsAre("sil", "sil"));
  Utterance single = Words({"sil", "はし_2", "sil"});
  EXPECT_TRUE(modifier.Process(&single));
  EXPECT_THAT(Ids(single), ElementsAre("sil", "はし_2^", "sil"));
  Utterance open = Words({"はし_2", "sil"});
  EXPECT_FALSE(modifier.Process(&open));
  EXPECT_TRUE(log.Contains("Utterance should begin and end with sil."));
  Utterance unlabelled = Words({"sil", "はし_2", "ぺん_1", "sil"});
  EXPECT_TRUE(modifier.Process(&unlabelled));
  EXPECT_THAT(Ids(unlabelled), ElementsAre("sil", "はし_2", "ぺん_1", "sil"));
  EXPECT_TRUE(log.Contains("Failed to estimate accent modification ["));

  const FixedLabeler malformed({"B-1", "X-1"});
  Utterance bad = Words({"sil", "はし_2", "ぺん_1", "sil"});
  EXPECT_FALSE(JapaneseAccentModifier(&malformed).Process(&bad));
  EXPECT_TRUE(log.Contains("Malformed accent type [X-1]"));
  EXPECT_THAT(Ids(bad), ElementsAre("sil", "はし_1^", "ぺん_1", "sil"));
}

class CrfLabeler : public testing::Test {
 protected:
  bool Load(const std::string& bytes) {
    file_ = test_support::OpenBytes(bytes);
    return labeler_.Init(true, file_.get());
  }

  std::unique_ptr<FileResource> file_;
  CRFAccentLabeler labeler_;
};

TEST_F(CrfLabeler, LabelsEveryWordFromTheModel) {
  // The reading はし at the word itself votes for B-0, the accent type 1 for I-3.
  ASSERT_TRUE(Load(test_support::KiruAccentModel({"B-0", "I-3"},
                                                 {{"UU0_01:はし", {2, 0}}, {"UU0_02:1", {0, 2}}})));
  std::vector<std::string> labels;
  labeler_.Label({{"橋", "はし", "2", "*"}, {"本", "ほん", "1", "*"}, {"本", "はし", "1", "*"}},
                 &labels);
  EXPECT_THAT(labels, ElementsAre("B-0", "I-3", "B-0"));
}

TEST_F(CrfLabeler, RefusesAModelWithAnotherTemplate) {
  const host::LogCapture log;
  std::vector<std::string> lines = test_support::KiruAccentTemplate();
  lines.pop_back();
  test_support::CrfModelContents contents;
  contents.xsize = 18;
  contents.labels = {"B-0"};
  contents.unigram_templates = lines;
  contents.features["UU0_01:はし"] = 0;
  contents.weights = {1};
  EXPECT_FALSE(Load(test_support::WriteCrfModel(contents)));
  EXPECT_TRUE(log.Contains("condition failed: features_->CreateTemplate() ("));
  EXPECT_FALSE(Load("not a model"));
  EXPECT_TRUE(log.Contains("Error: !(crf_model_.get())"));
  std::vector<std::string> labels = {"kept"};
  labeler_.Label({{"橋", "はし", "2", "*"}}, &labels);
  EXPECT_THAT(labels, ElementsAre("kept"));
}

}  // namespace
}  // namespace speech::tts::japanese
