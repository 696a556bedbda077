#include "vocalis/fst/algorithms/compose/pdt_compose.h"

#include <gtest/gtest.h>

#include "platform/android/host_log.h"
#include "tests/support/fst/relation.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/algorithms/compose/paren_stack.h"
#include "vocalis/fst/algorithms/strings/string_fst.h"
#include "vocalis/fst/arc_sort.h"

namespace nlp_fst {
namespace {

constexpr std::string_view kBrackets = "()[]";
const ParenPairs kParens = {{300, 301}, {302, 303}};

// Reads any run of brackets, each followed by the parenthesis that stands for it.
StdVectorFst BracketRule() {
  std::vector<ArcRow> arcs;
  for (int i = 0; i < 4; ++i) {
    arcs.push_back({0, i + 1, kBrackets[i], kBrackets[i]});
    arcs.push_back({i + 1, 0, 300 + i, 300 + i});
  }
  StdVectorFst rule = MakeFst(arcs, {{0, 0}});
  SortArcsByLabel(&rule, ArcOrder::kByInput);
  return rule;
}

StdVectorFst Text(const std::string& text) {
  StdVectorFst fst;
  StringCompiler()(text, &fst);
  return fst;
}

std::vector<std::string> BracketTextsUpTo(size_t length) {
  std::vector<std::string> texts = {""};
  for (size_t i = 0; texts[i].size() < length; ++i) {
    for (const char bracket : kBrackets) texts.push_back(texts[i] + bracket);
  }
  return texts;
}

bool IsBalanced(std::string text) {
  for (size_t at; (at = std::min(text.find("()"), text.find("[]"))) != std::string::npos;) {
    text.erase(at, 2);
  }
  return text.empty();
}

// Each kind balances by itself, and "]" comes only while no "(" is open.
bool IsBalancedOnTwoStacks(const std::string& text) {
  int round = 0;
  int square = 0;
  for (const char bracket : text) {
    round += (bracket == '(') - (bracket == ')');
    square += (bracket == '[') - (bracket == ']');
    if (round < 0 || square < 0 || (bracket == ']' && round > 0)) return false;
  }
  return round == 0 && square == 0;
}

TEST(PdtComposeTest, AcceptsBalancedBracketsOnly) {
  const StdVectorFst rule = BracketRule();
  for (const std::string& text : BracketTextsUpTo(6)) {
    const LabelString labels(text.begin(), text.end());
    const Relation identity = {{{labels, labels}, 0}};
    StdVectorFst result;
    PdtCompose(Text(text), rule, kParens, &result);
    ASSERT_EQ(RelationOf(result), IsBalanced(text) ? identity : Relation()) << text;
    MPdtCompose(Text(text), rule, kParens, {1, 2}, &result);
    ASSERT_EQ(RelationOf(result), IsBalancedOnTwoStacks(text) ? identity : Relation()) << text;
  }
}

TEST(PdtComposeTest, OtherFiltersKeepTheParentheses) {
  StdVectorFst result;
  PdtCompose(Text("()"), BracketRule(), kParens, &result, {true, kExpandParenFilter});
  const LabelString balanced = {'(', 300, ')', 301};
  EXPECT_EQ(RelationOf(result), (Relation{{{balanced, balanced}, 0}}));
  PdtCompose(Text("]"), BracketRule(), kParens, &result, {true, kExpandParenFilter});
  EXPECT_EQ(result.NumStates(), 0);

  PdtCompose(Text("]"), BracketRule(), kParens, &result, {true, kParenFilter});
  const LabelString unbalanced = {']', 303};
  EXPECT_EQ(RelationOf(result), (Relation{{{unbalanced, unbalanced}, 0}}));
}

TEST(PdtComposeTest, BadAssignmentsGiveAnEmptyResultInError) {
  host::LogCapture log;
  for (const std::vector<int>& assignments : {std::vector<int>{1}, {1, 3}}) {
    StdVectorFst result;
    MPdtCompose(Text("()"), BracketRule(), kParens, assignments, &result);
    EXPECT_TRUE(result.Properties(kError, false));
    EXPECT_EQ(result.NumStates(), 0);
  }
  EXPECT_TRUE(log.Contains("MPdtStack: Parens of different size from assignments"));
  EXPECT_TRUE(log.Contains("MPdtStack: Specified level 2 out of bounds"));
}

// An id that names no configuration, whether blocked or never made, is read as having no stack:
// nothing opens or closes on it, and no close label is expected.
TEST(PdtComposeTest, TwoStacksWithoutAConfigurationStayWithoutAStack) {
  MPdtStack stack(kParens, {1, 2});
  const StackId round = stack.Find(kEmptyStack, 300);
  ASSERT_GT(round, kEmptyStack);
  EXPECT_EQ(stack.ExpectedClose(round), 301);
  for (const StackId missing : {kNoStack, round + 1, StackId{1000}}) {
    for (const Label label : {300, 301, 302, 303}) EXPECT_EQ(stack.Find(missing, label), kNoStack);
    EXPECT_EQ(stack.Find(missing, 'a'), missing);
    EXPECT_EQ(stack.ExpectedClose(missing), kNoLabel);
  }
}

}  // namespace
}  // namespace nlp_fst
