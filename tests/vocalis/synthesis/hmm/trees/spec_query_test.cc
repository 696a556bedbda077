#include "vocalis/synthesis/hmm/trees/spec_query.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/native_log_capture.h"

namespace speech::fenra::hmm {
namespace {

// The compact string table's form.
using Table = std::vector<std::string_view>;

std::vector<bool> Answers(const SpecQueryData& data, const std::string& label) {
  TrieSpecQuery query(&data);
  EXPECT_TRUE(query.Prepare(label));
  std::vector<bool> answers;
  for (int i = 0; i < data.num_patterns(); ++i) {
    bool answer = true;
    EXPECT_TRUE(query.Query(i, &answer));
    answers.push_back(answer);
  }
  return answers;
}

TEST(SpecQueryTest, MarksThePatternsThatOccurInTheLabel) {
  SpecQueryData data;
  // Stars at the ends are dropped; a pattern without them still matches anywhere. Equal
  // patterns are both marked, and "*" alone never matches.
  data.Initialize(Table{"*-a+*", "x^", "a+b", "*-a+", "*", "b=c", "zz"});
  using V = std::vector<bool>;
  EXPECT_EQ(Answers(data, "x^y-a+b=c"), (V{true, true, true, true, false, true, false}));
  EXPECT_EQ(Answers(data, ""), V(7, false));
  EXPECT_EQ(Answers(data, "-a+-a+zz"), (V{true, false, false, true, false, false, true}));
}

TEST(SpecQueryTest, KeepsManyPartialMatchesAlive) {
  SpecQueryData data;
  data.Initialize(Table{"aaaaaaaaaaaaaaaaaaaaab", "aaaaaaaaaaaaaaaaaaaaaaaaaac"});
  const std::string label = std::string(30, 'a') + "b";
  EXPECT_EQ(Answers(data, label), (std::vector<bool>{true, false}));
  EXPECT_EQ(Answers(data, std::string(26, 'a') + "c"), (std::vector<bool>{false, true}));
}

TEST(SpecQueryTest, CollectedStringsLoseEveryStarAndKeepTheirOrder) {
  SpecQueryData data;
  // Ordered as the set holds them: "*", "*-a*+*", "-a+", "b*=c", "zz".
  data.Initialize(std::set<std::string>{"zz", "*-a*+*", "b*=c", "-a+", "*"});
  using V = std::vector<bool>;
  EXPECT_EQ(Answers(data, "x^y-a+b=c"), (V{false, true, true, true, false}));
  EXPECT_EQ(Answers(data, "b*=c"), (V{false, false, false, false, false}));
  EXPECT_EQ(Answers(data, "-a+zz"), (V{false, true, true, false, true}));
}

// The trie knows its patterns only by index; asked for one by its text, it says so and fails.
TEST(SpecQueryTest, RefusesAPatternGivenAsText) {
  SpecQueryData data;
  data.Initialize(Table{"-a+"});
  TrieSpecQuery query(&data);
  ASSERT_TRUE(query.Prepare("x-a+b"));
  NativeLogCapture log;
  bool answer = false;
  EXPECT_FALSE(query.QueryPattern("-a+", &answer));
  EXPECT_THAT(log.Take(), testing::HasSubstr("Error: !(false)"));
  EXPECT_TRUE(query.Query(0, &answer));
  EXPECT_TRUE(answer);
}

}  // namespace
}  // namespace speech::fenra::hmm
