#include "vocalis/synthesis/hmm/trees/regular_tree.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/vocalis/synthesis/hmm/trees/trees_fixture.h"

namespace speech::fenra::hmm {
namespace {

using test_support::BytesWrittenBy;
using test_support::OpenBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct LabelCase {
  const char* label;
  int state;
  int pdf;
};
constexpr LabelCase kLabels[] = {
    {"sil^k-a+t=i", 0, 5}, {"sil^k-e+t=i", 0, 7}, {"sil^k-e+n=i", 0, 8}, {"p^k-e+n=i", 0, 9},
    {"p^k-e+n=i", 1, 2},   {"p^k-e+t=i", 1, 1},   {"anything", 2, 11},
};

class RegularTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ReadTreeSet(*OpenBytes(kStreamBody), "</mcp>", &set_));
    EXPECT_THAT(log_.Take(), HasSubstr("Question already exists: 'C-a'"));
  }

  static void ExpectAnswers(const RegularDecisionTreeSet& set) {
    for (const LabelCase& c : kLabels) {
      int pdf = -1;
      EXPECT_TRUE(EvaluateTree(set, c.label, c.state, &pdf));
      EXPECT_EQ(pdf, c.pdf) << c.label << " state " << c.state;
    }
  }

  EngineLogCapture log_;
  RegularDecisionTreeSet set_;
};

TEST_F(RegularTreeTest, ReadsQuestionsAndTreesOfEveryForm) {
  ASSERT_EQ(set_.trees.size(), 3u);
  EXPECT_EQ(set_.trees[0]->state, 2);
  EXPECT_THAT(set_.trees[0]->streams, ElementsAre(1, 2, 3));
  EXPECT_EQ(set_.trees[0]->name, "mcp");
  EXPECT_EQ(set_.trees[1]->state, 3);
  EXPECT_TRUE(set_.trees[1]->streams.empty());
  EXPECT_TRUE(set_.trees[2]->root_node()->IsLeaf());
  EXPECT_THAT(set_.questions.Find("C-a")->patterns(), ElementsAre("*-a+*", "*-o+*"));
  ExpectAnswers(set_);

  int pdf;
  std::vector<std::string> questions;
  std::vector<bool> answers;
  ASSERT_TRUE(EvaluateTreeTraced(set_, "sil^k-e+n=i", 0, &pdf, &questions, &answers));
  EXPECT_EQ(pdf, 8);
  EXPECT_THAT(questions, ElementsAre("C-a", "L-sil", "R-n"));
  EXPECT_THAT(answers, ElementsAre(false, true, true));
  EXPECT_FALSE(EvaluateTree(set_, "x", 3, &pdf));
  EXPECT_THAT(log_.Take(), HasSubstr("Invalid state ID 3 (models have 3 states)"));
}

TEST_F(RegularTreeTest, WritesWhatItReads) {
  const std::string text =
      BytesWrittenBy([&](auto& file) { return WriteTreeSet(file, set_, true); });
  EXPECT_THAT(text, HasSubstr("{*}[2].stream[1,2,3]\n{\n"));
  EXPECT_THAT(text, HasSubstr("{*}[3]\n  0 R-n"));
  EXPECT_THAT(text, HasSubstr("{*}[4]\n \"mcp_s4_11\"\n"));
  RegularDecisionTreeSet reread;
  ASSERT_TRUE(ReadTreeSet(*OpenBytes(text + "</mcp>"), "</mcp>", &reread));
  ExpectAnswers(reread);
  EXPECT_THAT(reread.trees[0]->streams, ElementsAre(1, 2, 3));
}

TEST_F(RegularTreeTest, TheRegistryReadsTheListedStreams) {
  const std::string section = std::string("<TREES>\n<mcp>\n") + kStreamBody + "\n<lf0>\n" +
                              "{*}[2] \"lf0_s2_3\"\n</lf0>\n</TREES>\n";
  RegularDecisionTreeRegistry registry;
  ASSERT_TRUE(registry.Load(*OpenBytes(section), {kModelSpectrum, kModelLogF0}));
  ExpectAnswers(*registry.Find(kModelSpectrum));
  EXPECT_EQ(registry.Find(kModelDuration), nullptr);

  const std::string saved = BytesWrittenBy([&](auto& file) {
    return registry.Save(file, {kModelSpectrum, kModelLogF0});
  });
  RegularDecisionTreeRegistry reread;
  ASSERT_TRUE(reread.Load(*OpenBytes(saved), {kModelSpectrum, kModelLogF0}));
  int pdf;
  ASSERT_TRUE(EvaluateTree(*reread.Find(kModelLogF0), "x", 0, &pdf));
  EXPECT_EQ(pdf, 3);

  RegularDecisionTreeRegistry wrong;
  EXPECT_FALSE(wrong.Load(*OpenBytes(section), {kModelSpectrum, kModelExcitation}));
  EXPECT_THAT(log_.Take(), HasSubstr("Opening tag \"me\" not found"));
}

TEST_F(RegularTreeTest, RefusesBrokenTrees) {
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {"QS Q { \"a\" }\n{*}[2]\n{\n 0 Q -1 \"x_1\"\n -3 Q \"x_2\" \"x_3\"\n}\n",
       "Couldn't find -3 in tree: 0 -1 0"},
      // Every node made so far is named, newest first, and the newest one's leaf name. A leaf met
      // as a yes child does not name the tree; one met as a no child does.
      {"QS Q { \"a\" }\n{*}[2]\n{\n 0 Q -1 \"x_1\"\n -3 Q \"x_2\" \"x_3\"\n}\n",
       "Can't find node \"-3\" under leaf x_1 in tree  in"},
      {"QS Q { \"a\" }\n{*}[2]\n{\n 0 Q \"y_4\" -1\n -3 Q \"x_2\" \"x_3\"\n}\n",
       "Can't find node \"-3\" under leaf  in tree y in"},
      {"QS Q { \"a\" }\n{*}[2]\n{\n 0 Z \"x_1\" \"x_2\"\n}\n", "No question for \"Z\""},
      {"QS Q { \"a\" }\n{*}[2]\n{\n 0 Q -1 \"x_2\"\n}\n", "Node -1 of tree  is never defined"},
      {"{*}[2] \"leaf\"\n", "Leaf \"leaf\" has no PDF index"},
      {"QS Q { \"a\" }\n", "No trees loaded!"},
      {"QS Q { \"a }\n", "File end within quoted string"},
      // A node defined twice.
      {"QS Q { \"a\" }\n{*}[2]\n{\n 0 Q -1 \"x_1\"\n -1 Q \"x_2\" \"x_3\"\n"
       " -1 Q \"x_4\" \"x_5\"\n}\n",
       "Couldn't find -1"},
  };
  for (const auto& c : cases) {
    RegularDecisionTreeSet set;
    EXPECT_FALSE(ReadTreeSet(*OpenBytes(std::string(c.body) + "</mcp>"), "</mcp>", &set)) << c.body;
    EXPECT_THAT(log_.Take(), HasSubstr(c.error));
  }
}

}  // namespace
}  // namespace speech::fenra::hmm
