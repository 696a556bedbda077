#include "vocalis/japanese/crf_tagger/tagger.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/support/crf_model/crf_model_writer.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "vocalis/japanese/crf_tagger/model.h"
#include "vocalis/japanese/crf_tagger/param.h"

namespace speech::crf_tagger {
namespace {

using test_support::CrfModelContents;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

constexpr int kLabels = 3;
const std::vector<std::string> kWords = {"a", "b", "c"};
const std::vector<std::string> kTags = {"x", "y"};

// The features that the templates below expand to at `p`, written out by hand: the oracle does
// not use the tagger's expansion.
std::vector<std::string> UnigramFeatures(const std::vector<std::pair<std::string, std::string>>& s,
                                         size_t p) {
  return {"U0:" + s[p].first, "U1:" + (p > 0 ? s[p - 1].first : "_B-1") + "/" + s[p].second,
          "U2:" + (p + 1 < s.size() ? s[p + 1].second : "_B+1")};
}
std::vector<std::string> BigramFeatures(const std::vector<std::pair<std::string, std::string>>& s,
                                        size_t p) {
  return {"B", "B1:" + s[p].second};
}

// A model over every feature string the test sentences can make, less "U0:c", with random weights
// that the stored form holds exactly.
CrfModelContents RandomModel(std::mt19937* random) {
  CrfModelContents contents;
  contents.xsize = 2;
  contents.labels = {"L0", "L1", "L2"};
  contents.unigram_templates = {"U0:%x[0,0]", "U1:%x[-1,0]/%x[0,1]", "U2:%x[1,1]"};
  contents.bigram_templates = {"B", "B1:%x[0,1]"};
  std::vector<std::string> unigrams = {"U0:a", "U0:b", "U2:_B+1"};
  for (const std::string& tag : kTags) {
    unigrams.push_back("U2:" + tag);
    unigrams.push_back("U1:_B-1/" + tag);
    for (const std::string& word : kWords) unigrams.push_back("U1:" + word + "/" + tag);
  }
  std::vector<std::string> bigrams = {"B"};
  for (const std::string& tag : kTags) bigrams.push_back("B1:" + tag);
  auto add = [&](const std::string& feature, int count) {
    contents.features[feature] = contents.weights.size();
    std::uniform_real_distribution<float> weight(-2, 2);
    for (int i = 0; i < count; ++i) {
      contents.weights.push_back(test_support::StoredCrfWeight(weight(*random), 7, 24));
    }
  };
  for (const std::string& feature : unigrams) add(feature, kLabels);
  for (const std::string& feature : bigrams) add(feature, kLabels * kLabels);
  return contents;
}

// Brute force: the score of every label sequence, from the model's contents.
class Enumeration {
 public:
  Enumeration(const CrfModelContents& model,
              const std::vector<std::pair<std::string, std::string>>& sentence)
      : model_(model), sentence_(sentence) {
    std::vector<int> labels(sentence.size(), 0);
    while (true) {
      scores_.push_back({Score(labels), labels});
      size_t i = 0;
      while (i < labels.size() && ++labels[i] == kLabels) labels[i++] = 0;
      if (i == labels.size()) break;
    }
    std::sort(scores_.begin(), scores_.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    log_z_ = 0;
    for (const auto& [score, labels] : scores_) log_z_ += std::exp(score);
    log_z_ = std::log(log_z_);
  }

  const std::vector<std::pair<double, std::vector<int>>>& ranked() const { return scores_; }
  double logZ() const { return log_z_; }

  double Marginal(size_t i, int label) const {
    double sum = 0;
    for (const auto& [score, labels] : scores_) {
      if (labels[i] == label) sum += std::exp(score - log_z_);
    }
    return sum;
  }

 private:
  double Weight(const std::string& feature, int offset) const {
    const auto found = model_.features.find(feature);
    return found == model_.features.end() ? 0.0 : model_.weights[found->second + offset];
  }

  double Score(const std::vector<int>& labels) const {
    double score = 0;
    for (size_t p = 0; p < labels.size(); ++p) {
      for (const std::string& f : UnigramFeatures(sentence_, p)) score += Weight(f, labels[p]);
      if (p == 0) continue;
      for (const std::string& f : BigramFeatures(sentence_, p)) {
        score += Weight(f, labels[p - 1] * kLabels + labels[p]);
      }
    }
    return score;
  }

  const CrfModelContents& model_;
  const std::vector<std::pair<std::string, std::string>>& sentence_;
  std::vector<std::pair<double, std::vector<int>>> scores_;
  double log_z_;
};

std::unique_ptr<Model> Load(const std::string& bytes, std::unique_ptr<tts::FileResource>* file) {
  *file = test_support::OpenBytes(bytes);
  return CreateModelFromFileResource(file->get());
}

std::vector<int> Result(const Tagger& tagger) {
  std::vector<int> labels;
  for (size_t i = 0; i < tagger.size(); ++i) labels.push_back(tagger.resultLabel(i));
  return labels;
}

TEST(CrfTagger, ViterbiMarginalsAndNbestEqualEnumeration) {
  std::mt19937 random(35);
  for (int trial = 0; trial < 20; ++trial) {
    const CrfModelContents contents = RandomModel(&random);
    std::unique_ptr<tts::FileResource> file;
    const std::unique_ptr<Model> model = Load(test_support::WriteCrfModel(contents), &file);
    ASSERT_NE(model, nullptr) << LastModelError();
    if (trial % 2) {
      ASSERT_TRUE(model->decodeWeights());
    }

    std::vector<std::pair<std::string, std::string>> sentence;
    const int length = 1 + trial % 5;
    for (int i = 0; i < length; ++i) {
      sentence.emplace_back(kWords[random() % kWords.size()], kTags[random() % kTags.size()]);
    }
    const Enumeration truth(contents, sentence);

    std::unique_ptr<Tagger> tagger = model->createTagger();
    tagger->setNbest(5);
    for (const auto& [word, tag] : sentence)
      ASSERT_TRUE(tagger->addLine((word + "\t" + tag).c_str()));
    ASSERT_TRUE(tagger->parse()) << tagger->what();

    EXPECT_EQ(Result(*tagger), truth.ranked()[0].second);
    EXPECT_NEAR(tagger->resultCost(), -truth.ranked()[0].first, 1e-5);
    EXPECT_NEAR(tagger->normalizer(), truth.logZ(), 1e-5);
    for (int i = 0; i < length; ++i) {
      for (int j = 0; j < kLabels; ++j) {
        EXPECT_NEAR(tagger->marginal(i, j), truth.Marginal(i, j), 1e-6) << i << " " << j;
      }
    }
    const size_t ranks = std::min<size_t>(6, truth.ranked().size());
    for (size_t rank = 0; rank < ranks; ++rank) {
      ASSERT_TRUE(tagger->next());
      EXPECT_EQ(Result(*tagger), truth.ranked()[rank].second) << "rank " << rank;
      EXPECT_NEAR(tagger->resultCost(), -truth.ranked()[rank].first, 1e-5);
    }
  }
}

TEST(CrfTagger, NbestRunsOutAfterEverySequence) {
  std::mt19937 random(7);
  const CrfModelContents contents = RandomModel(&random);
  std::unique_ptr<tts::FileResource> file;
  const std::unique_ptr<Model> model = Load(test_support::WriteCrfModel(contents), &file);
  std::unique_ptr<Tagger> tagger = model->createTagger();
  tagger->setNbest(1);
  tagger->addLine("a x");
  tagger->addLine("b y");
  ASSERT_TRUE(tagger->parse());
  int sequences = 0;
  while (tagger->next()) ++sequences;
  EXPECT_EQ(sequences, kLabels * kLabels);
}

TEST(CrfTagger, PenaltiesAddToNodeScores) {
  std::mt19937 random(11);
  const CrfModelContents contents = RandomModel(&random);
  std::unique_ptr<tts::FileResource> file;
  const std::unique_ptr<Model> model = Load(test_support::WriteCrfModel(contents), &file);
  std::unique_ptr<Tagger> tagger = model->createTagger();
  tagger->addLine("a x");
  tagger->addLine("c y");
  EXPECT_EQ(tagger->penalty(0, 0), 0);
  for (int j = 0; j < kLabels; ++j) tagger->setPenalty(1, j, j == 2 ? 100.0 : 0.0);
  ASSERT_TRUE(tagger->parse());
  EXPECT_EQ(tagger->resultLabel(1), 2);
  EXPECT_STREQ(tagger->labelNameAt(1), "L2");
}

TEST(CrfTagger, KeepsCopiesOfColumnsAndPenaltiesSetBeforeLaterTokens) {
  std::mt19937 random(11);
  std::unique_ptr<tts::FileResource> file;
  const auto model = Load(test_support::WriteCrfModel(RandomModel(&random)), &file);
  std::unique_ptr<Tagger> tagger = model->createTagger();
  {
    std::string word = "a";
    std::string tag = "x";
    const char* columns[] = {word.c_str(), tag.c_str()};
    ASSERT_TRUE(tagger->addColumns(2, columns));
    word = "overwritten, and longer than the buffer it had";
    tag.assign(64, 'z');
  }
  EXPECT_STREQ(tagger->column(0, 0), "a");
  EXPECT_STREQ(tagger->column(0, 1), "x");
  // A penalty table made before the second token still covers it.
  tagger->setPenalty(0, 0, 0.0);
  tagger->addLine("c y");
  EXPECT_EQ(tagger->penalty(1, 2), 0.0);
  for (int j = 0; j < kLabels; ++j) tagger->setPenalty(1, j, j == 2 ? 100.0 : 0.0);
  ASSERT_TRUE(tagger->parse());
  EXPECT_EQ(tagger->resultLabel(1), 2);
}

// A model of one label and one column whose features show what the templates expanded to.
CrfModelContents EchoModel(std::vector<std::string> templates) {
  CrfModelContents contents;
  contents.labels = {"only"};
  contents.unigram_templates = std::move(templates);
  contents.features = {{"w:one", 0}, {"p:_B-2|_B+2", 1}};
  contents.weights = {1.0f, 2.0f};
  return contents;
}

TEST(CrfTagger, TemplatesExpandToNeighboursAndBoundaryMarks) {
  std::unique_ptr<tts::FileResource> file;
  const auto model = Load(WriteCrfModel(EchoModel({"w:%x[0,0]", "p:%x[-2,0]|%x[2,0]"})), &file);
  ASSERT_NE(model, nullptr);
  std::unique_ptr<Tagger> tagger = model->createTagger();
  tagger->addLine("one");
  ASSERT_TRUE(tagger->parse());
  EXPECT_DOUBLE_EQ(tagger->emissionCost(0, 0), 3.0);
  EXPECT_STREQ(model->getTemplate(), "w:%x[0,0]\np:%x[-2,0]|%x[2,0]\n");
}

TEST(CrfTagger, ReadsEveryDigitOfAReference) {
  struct Case {
    const char* templ;
    bool parses;
    double cost;
  };
  for (const Case& c :
       {Case{"w:%x[0,0000000]", true, 1.0}, Case{"w:%x[-0000002,0]", true, 0.0},
        Case{"w:%x[0,99999999999]", false, 0.0}, Case{"w:%x[4294967296,0]", false, 0.0}}) {
    std::unique_ptr<tts::FileResource> file;
    const auto model = Load(WriteCrfModel(EchoModel({c.templ})), &file);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Tagger> tagger = model->createTagger();
    tagger->addLine("one");
    ASSERT_EQ(tagger->parse(), c.parses) << c.templ;
    if (c.parses) {
      EXPECT_DOUBLE_EQ(tagger->emissionCost(0, 0), c.cost) << c.templ;
    }
  }
}

// A column beyond a million is read as it stands in a model that wide, and one beyond every int is
// refused rather than read as some other column.
TEST(CrfTagger, ReadsAReferenceToAColumnBeyondAMillion) {
  constexpr int kColumns = 1000002;
  std::vector<const char*> columns(kColumns, "zero");
  columns[kColumns - 1] = "one";
  struct Case {
    const char* templ;
    bool parses;
    double cost;
  };
  for (const Case& c : {Case{"w:%x[0,1000001]", true, 1.0}, Case{"w:%x[0,1000000]", true, 0.0},
                        Case{"w:%x[0,1000002]", false, 0.0}, Case{"w:%x[0,2147483648]", false, 0.0},
                        Case{"w:%x[0,99999999999]", false, 0.0}}) {
    CrfModelContents contents = EchoModel({c.templ});
    contents.xsize = kColumns;
    std::unique_ptr<tts::FileResource> file;
    const auto model = Load(WriteCrfModel(contents), &file);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Tagger> tagger = model->createTagger();
    ASSERT_TRUE(tagger->addColumns(columns.size(), columns.data()));
    ASSERT_EQ(tagger->parse(), c.parses) << c.templ;
    if (c.parses) {
      EXPECT_DOUBLE_EQ(tagger->emissionCost(0, 0), c.cost) << c.templ;
    }
  }
}

TEST(CrfTagger, RefusesMalformedTemplates) {
  for (const char* templ : {"%y", "%x[9,0]", "%x[0,1]", "%x[0 0]", "%x[0,0", "%x[,0]", "%"}) {
    std::unique_ptr<tts::FileResource> file;
    const auto model = Load(WriteCrfModel(EchoModel({templ})), &file);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Tagger> tagger = model->createTagger();
    tagger->addLine("one");
    EXPECT_FALSE(tagger->parse()) << templ;
    EXPECT_THAT(tagger->what(), HasSubstr("[feature_index_->buildFeatures(this)]")) << templ;
  }
}

TEST(CrfTagger, AddLineCutsColumnsAndRefusesShortTokens) {
  std::mt19937 random(3);
  std::unique_ptr<tts::FileResource> file;
  const auto model = Load(WriteCrfModel(RandomModel(&random)), &file);
  std::unique_ptr<Tagger> tagger = model->createTagger();
  ASSERT_TRUE(tagger->addLine("  a\t \tx  extra"));
  ASSERT_EQ(tagger->size(), 1u);
  EXPECT_STREQ(tagger->column(0, 0), "a");
  EXPECT_STREQ(tagger->column(0, 1), "x");
  EXPECT_STREQ(tagger->column(0, 2), "extra");
  EXPECT_FALSE(tagger->addLine("lonely"));
  EXPECT_THAT(tagger->what(), MatchesRegex("vocalis/japanese/crf_tagger/tagger\\.cc\\([0-9]+\\)\\) "
                                           "\\[false\\] # x is small: size=1 xsize=2"));
  EXPECT_EQ(tagger->size(), 1u);
}

TEST(CrfTagger, ParseTextWritesRowsWithLabelsAndProbabilities) {
  CrfModelContents contents = EchoModel({"w:%x[0,0]"});
  contents.labels = {"A", "B"};
  contents.weights = {0.0f, 1.0f, 0.0f, 0.0f};
  std::unique_ptr<tts::FileResource> file;
  const auto model = Load(WriteCrfModel(contents), &file);
  std::unique_ptr<Tagger> tagger = model->createTagger();
  EXPECT_STREQ(tagger->parseText("one\nnone\n\nignored\n"), "one\tB\nnone\tA\n\n");

  tagger->setVerboseLevel(2);
  const double p = 1 / (1 + std::exp(-1.0));
  char expected[200];
  snprintf(expected, sizeof expected, "# %f\none\tB/%f\tA/%f\tB/%f\n", p * 0.5, p, 1 - p, p);
  const std::string text = tagger->parseText("one\nnone");
  EXPECT_EQ(text.substr(0, strlen(expected)), expected);

  char small[8];
  EXPECT_EQ(tagger->parseTextInto("one", 3, small, sizeof small), nullptr);
  char large[256];
  EXPECT_STREQ(tagger->parseTextInto("one", 3, large, sizeof large), large);
  EXPECT_EQ(tagger->parseTextInto("", 0, large, sizeof large), nullptr);

  // The output of the last parse, cut to the buffer and ended there, at a whole character;
  // nothing is written beyond the buffer.
  tagger->setVerboseLevel(0);
  tagger->parseText("one");
  char cut[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(tagger->toStringInto(cut, 4), cut);
  EXPECT_EQ(std::string(cut, 6), std::string("one\0xx", 6));
  EXPECT_EQ(tagger->toStringInto(nullptr, 0), nullptr);
  EXPECT_STREQ(tagger->toStringInto(large, sizeof large), "one\tB\n\n");
  tagger->parseText("\u3042\u3044");
  for (const auto& [size, text] : {std::pair<size_t, const char*>{1, ""},
                                   {3, ""},
                                   {4, "\u3042"},
                                   {6, "\u3042"},
                                   {7, "\u3042\u3044"},
                                   {11, "\u3042\u3044\tA\n\n"}}) {
    char buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    EXPECT_STREQ(tagger->toStringInto(buffer, size), text) << size;
    EXPECT_EQ(buffer[size], 'x') << size;
  }
}

TEST(CrfTagger, ParseTextWritesEachOfTheNbestSequences) {
  CrfModelContents contents = EchoModel({"w:%x[0,0]"});
  contents.labels = {"A", "B"};
  contents.weights = {0.0f, 1.0f, 0.0f, 0.0f};
  std::unique_ptr<tts::FileResource> file;
  const auto model = Load(WriteCrfModel(contents), &file);
  std::unique_ptr<Tagger> tagger = model->createTagger();
  tagger->setNbest(3);
  const double p = 1 / (1 + std::exp(-1.0));
  char expected[200];
  snprintf(expected, sizeof expected, "# 0 %f\none\tB\n\n# 1 %f\none\tA\n\n", p, 1 - p);
  EXPECT_STREQ(tagger->parseText("one"), expected);
}

TEST(CrfTagger, FeatureIdsBeyondTheWeightsWeighNothing) {
  CrfModelContents contents = EchoModel({"w:%x[0,0]"});
  contents.features = {{"w:one", 5}};
  fenra::EngineLogCapture log;
  std::unique_ptr<tts::FileResource> file;
  const auto model = Load(WriteCrfModel(contents), &file);
  ASSERT_NE(model, nullptr);
  std::unique_ptr<Tagger> tagger = model->createTagger();
  tagger->addLine("one");
  ASSERT_TRUE(tagger->parse());
  EXPECT_EQ(tagger->emissionCost(0, 0), 0.0);
  EXPECT_THAT(log.Take(), HasSubstr("Index is out of boundary(5 >= 2)."));
}

TEST(CrfModel, RefusesDamagedFilesWithTheFailedStep) {
  const std::string good = WriteCrfModel(EchoModel({"w:%x[0,0]"}));
  struct Case {
    std::string bytes;
    const char* step;
  };
  auto with_int = [&](size_t offset, int32_t value) {
    std::string bytes = good;
    memcpy(&bytes[offset], &value, sizeof value);
    return bytes;
  };
  const std::vector<Case> cases = {
      {good.substr(0, 2), "fr->read(&version_, sizeof(version_), 1) == 1"},
      {with_int(0, 99), "version_ / 100 == version / 100"},
      {with_int(0, 200), "version_ / 100 == version / 100"},
      {good.substr(0, 6), "fr->read(&type, sizeof(type), 1) == 1"},
      {good.substr(0, 12), "fr->read(&cost_factor_, sizeof(cost_factor_), 1) == 1"},
      {good.substr(0, 18), "fr->read(&maxid_, sizeof(maxid_), 1) == 1"},
      {with_int(16, -1), "fr->read(&maxid_, sizeof(maxid_), 1) == 1"},
      {good.substr(0, 22), "fr->read(&xsize_, sizeof(xsize_), 1) == 1"},
      {with_int(24, 0x7fffffff), "fr->read(&size, sizeof(size), 1) == 1"},
      {with_int(24, 0), "fr->read(&size, sizeof(size), 1) == 1"},
      {with_int(28, 1 << 20), "speech::tts::ReadString(fr, &tag)"},
      {good.substr(0, good.size() - 4), "fpc_.Load(fr)"},
  };
  for (const Case& c : cases) {
    fenra::EngineLogCapture log;
    testing::internal::CaptureStderr();
    std::unique_ptr<tts::FileResource> file;
    EXPECT_EQ(Load(c.bytes, &file), nullptr) << c.step;
    const std::string logged = testing::internal::GetCapturedStderr() + log.Take();
    EXPECT_THAT(logged, HasSubstr(std::string("Error: !(") + c.step + ")"));
    // Reading logs its failed step; the index keeps no text of its own for it.
    EXPECT_STREQ(LastModelError(), "");
  }
  for (const int32_t version : {100, 199}) {
    std::unique_ptr<tts::FileResource> file;
    EXPECT_NE(Load(with_int(0, version), &file), nullptr) << version;
  }
}

TEST(CrfModel, ClaimingMoreWeightsThanStoredLoadsButCannotDecodeThemAll) {
  // The echo model stores two weights; this one claims three.
  std::string bytes = WriteCrfModel(EchoModel({"w:%x[0,0]"}));
  const int32_t claimed = 3;
  memcpy(&bytes[16], &claimed, sizeof claimed);
  std::unique_ptr<tts::FileResource> file;
  const auto model = Load(bytes, &file);
  ASSERT_NE(model, nullptr) << LastModelError();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(model->decodeWeights());
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Failed to read val 2"));
  std::unique_ptr<Tagger> tagger = model->createTagger();
  ASSERT_TRUE(tagger->addLine("one"));
  ASSERT_TRUE(tagger->parse()) << tagger->what();
  EXPECT_DOUBLE_EQ(tagger->emissionCost(0, 0), 1.0) << "the weights are still read on use";
}

TEST(CrfTagger, PenaltiesOutlastClear) {
  std::mt19937 random(11);
  std::unique_ptr<tts::FileResource> file;
  const auto model = Load(test_support::WriteCrfModel(RandomModel(&random)), &file);
  std::unique_ptr<Tagger> tagger = model->createTagger();
  tagger->addLine("a x");
  tagger->addLine("c y");
  for (int j = 0; j < kLabels; ++j) tagger->setPenalty(1, j, j == 2 ? 100.0 : 0.0);
  tagger->clear();
  EXPECT_TRUE(tagger->empty());
  EXPECT_EQ(tagger->penalty(1, 2), 100.0);
  // The next sentence is longer than the table and meets the penalty at its second token.
  for (const char* line : {"b x", "c y", "a y"}) tagger->addLine(line);
  ASSERT_TRUE(tagger->parse());
  EXPECT_EQ(tagger->resultLabel(1), 2);
}

// Penalties set under a model of one label stay when the tagger moves to a model of three; the
// labels they did not reach weigh nothing.
TEST(CrfTagger, PenaltiesOutlastAModelWithFewerLabels) {
  std::mt19937 random(11);
  std::unique_ptr<tts::FileResource> narrow_file;
  std::unique_ptr<tts::FileResource> wide_file;
  const auto narrow = Load(test_support::WriteCrfModel(EchoModel({"w:%x[0,0]"})), &narrow_file);
  const auto wide = Load(test_support::WriteCrfModel(RandomModel(&random)), &wide_file);
  std::unique_ptr<Tagger> tagger = narrow->createTagger();
  tagger->addLine("one");
  tagger->addLine("two");
  tagger->setPenalty(1, 0, -100.0);
  tagger->setModel(wide->featureIndex(), 0, 0);
  EXPECT_EQ(tagger->penalty(1, 0), -100.0);
  EXPECT_EQ(tagger->penalty(1, 2), 0.0);
  for (const char* line : {"b x", "c y"}) tagger->addLine(line);
  tagger->setPenalty(0, 2, 100.0);
  EXPECT_EQ(tagger->penalty(1, 0), -100.0);
  ASSERT_TRUE(tagger->parse());
  EXPECT_EQ(tagger->resultLabel(0), 2);
  EXPECT_NE(tagger->resultLabel(1), 0);
}

// A model read from memory names the read of its trie, and then the reading of the model.
TEST(CrfModel, ATruncatedTrieNamesItsStepAndTheModelRead) {
  const std::string good = WriteCrfModel(EchoModel({"w:%x[0,0]"}));
  // The header, the label "only", the template "w:%x[0,0]" and no bigram template.
  const size_t trie_at = 24 + (4 + 4 + 4) + (4 + 4 + 9) + 4;
  const std::string cut = good.substr(0, trie_at + 2);
  fenra::EngineLogCapture log;
  testing::internal::CaptureStderr();
  Model model;
  EXPECT_FALSE(model.openFromArrayWithArgString("", cut.data(), cut.size()));
  const std::string logged = testing::internal::GetCapturedStderr() + log.Take();
  EXPECT_THAT(logged, HasSubstr("Error: !(trie_.Load(fr))"));
  EXPECT_THAT(logged, HasSubstr("Error: !(OpenFromFileResource(fr.get()))"));
}

// The cost-factor option replaces the stored factor, whatever its value.
TEST(CrfModel, TheCostFactorOptionReplacesTheStoredOne) {
  const std::string bytes = WriteCrfModel(EchoModel({"w:%x[0,0]"}));
  for (const double factor : {2.0, 0.0, -1.5}) {
    Model model;
    ASSERT_TRUE(model.openFromArrayWithArgString(
        ("--cost-factor=" + std::to_string(factor)).c_str(), bytes.data(), bytes.size()));
    std::unique_ptr<Tagger> tagger = model.createTagger();
    EXPECT_EQ(tagger->costFactor(), factor);
    tagger->addLine("one");
    ASSERT_TRUE(tagger->parse());
    EXPECT_EQ(tagger->emissionCost(0, 0), factor);
  }
}

TEST(CrfModel, OpensWithOptionsFromAMemoryBuffer) {
  const std::string bytes = WriteCrfModel(EchoModel({"w:%x[0,0]"}));
  Model model;
  ASSERT_TRUE(
      model.openFromArrayWithArgString("-n 2 --cost-factor=0.5", bytes.data(), bytes.size()));
  std::unique_ptr<Tagger> tagger = model.createTagger();
  EXPECT_EQ(tagger->nbest(), 2);
  EXPECT_EQ(tagger->costFactor(), 0.5);
  tagger->addLine("one");
  ASSERT_TRUE(tagger->parse());
  EXPECT_EQ(tagger->emissionCost(0, 0), 0.5);

  Model refused;
  EXPECT_FALSE(refused.openFromArrayWithArgString("--nope", bytes.data(), bytes.size()));
  EXPECT_THAT(
      refused.what(),
      MatchesRegex("vocalis/japanese/crf_tagger/model\\.cc\\([0-9]+\\) \\[param\\.open\\(arg, "
                   "long_options\\)\\] unrecognized option `--nope`.*"));
  EXPECT_EQ(refused.createTagger(), nullptr);
  EXPECT_EQ(refused.getTemplate(), nullptr);
}

TEST(CrfParam, ParsesLongAndShortOptions) {
  struct Case {
    std::vector<const char*> argv;
    const char* error;  // null: parses
    const char* option;
    const char* value;
  };
  const std::vector<Case> cases = {
      {{"cmd"}, nullptr, "nbest", "0"},
      {{"cmd", "--nbest=3"}, nullptr, "nbest", "3"},
      {{"cmd", "--nbest", "4"}, nullptr, "nbest", "4"},
      {{"cmd", "-n5"}, nullptr, "nbest", "5"},
      {{"cmd", "-n", "6"}, nullptr, "nbest", "6"},
      {{"cmd", "-", "--help"}, nullptr, "help", "1"},
      {{"cmd", "--", "--nope"}, nullptr, "nbest", "0"},
      {{"cmd", "--nbes=1"}, "unrecognized option `--nbes=1`", nullptr, nullptr},
      {{"cmd", "-z"}, "unrecognized option `-z`", nullptr, nullptr},
      {{"cmd", "--model"}, "`--model` requires an argument", nullptr, nullptr},
      {{"cmd", "--model="}, "`--model=` requires an argument", nullptr, nullptr},
      {{"cmd", "--help=1"}, "`--help=1` doesn't allow an argument", nullptr, nullptr},
      {{"cmd", "-hx"}, "`-hx` doesn't allow an argument", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Param param;
    const bool parsed = param.open(c.argv.size(), c.argv.data(), TaggerOptions());
    EXPECT_EQ(parsed, c.error == nullptr) << c.argv.back();
    if (c.error) {
      EXPECT_EQ(param.what(), c.error);
    }
    if (c.option) {
      EXPECT_EQ(param.getString(c.option), c.value) << c.argv.back();
    }
  }
  Param words;
  ASSERT_TRUE(words.open("  -c 2.5\tfile.txt ", TaggerOptions()));
  EXPECT_EQ(words.getFloat("cost-factor"), 2.5);
  EXPECT_EQ(words.rest(), std::vector<std::string>{"file.txt"});
  EXPECT_EQ(words.getInt("model"), 0);
}

}  // namespace
}  // namespace speech::crf_tagger
