#include "pictor/face_toolkit/vop/script_scl_op.h"

#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

float Evaluate(const char* expression, float x) { return vop_ScriptSclOp(expression).map(x); }

struct ValueCase {
  const char* expression;
  float x;
  double expected;
};

TEST(ScriptSclOp, EvaluatesATableOfScripts) {
  const ValueCase cases[] = {
      {"x*x+1", 3, 10},
      {" x * x \t+\n1\r", 3, 10},
      {"8/2/2", 0, 8},  // quotients group from the right
      {"2/3*4", 0, 2.0 / 12},
      {"2-3-4", 0, -5},  // differences from the left
      {"-x*2", 3, -6},
      {"+x", 7, 7},
      {"2*-3", 0, -6},
      {"--x", 2, 2},
      {"max(1, x, 3)", 5, 5},
      {"min(4)", 0, 4},
      {"min(3, x, 9)", -1, -1},
      {"pow(2,10)", 0, 1024},
      {"1.5e2", 0, 150},
      {"2e-1", 0, 0.2},
      {"2E+2", 0, 200},
      {"5.", 0, 5},
      {"sin (PI/2)", 0, 1},
      {"cos(0) + exp(0) + log(1)", 0, 2},
      {"asin(1) - PI/2 + acos(1) + atan(0)", 0, 0},
      {"sqrt(x) * tan(0)", 4, 0},
      {"abs(-0)", 0, 0},
      {"abs(2 - x)", 5, 3},
      {"(((x)))", 1.5f, 1.5},
      {"1 - 2 * (x + 1) / 4", 1, 0},
  };
  for (const ValueCase& c : cases) {
    EXPECT_FLOAT_EQ(Evaluate(c.expression, c.x), static_cast<float>(c.expected)) << c.expression;
  }
  EXPECT_FALSE(std::signbit(Evaluate("abs(-0)", 0)));
  EXPECT_TRUE(std::isnan(Evaluate("log(-1)", 0)));
  EXPECT_TRUE(std::isinf(Evaluate("1/x", 0)));
}

// Each step of the parser reads from the cursor and leaves it behind what it read.
TEST(ScriptSclOp, ParsesStepByStepFromACursor) {
  const vop_ScriptSclOp op;
  struct StepCase {
    const char* text;
    double (vop_ScriptSclOp::*step)(const char**, double) const;
    double expected;
    const char* rest;
  };
  const StepCase cases[] = {
      {" 2-3-4, 9)", &vop_ScriptSclOp::parseHigh, -5, ", 9)"},
      {"x + 1)", &vop_ScriptSclOp::parseHigh, 4, ")"},
      {" -2*x + 1", &vop_ScriptSclOp::parseLow, -6, "+ 1"},
      {"8/2/2", &vop_ScriptSclOp::parseLow, 8, ""},
      {" (x+1)*2", &vop_ScriptSclOp::parseBlock, 4, "*2"},
  };
  for (const StepCase& c : cases) {
    const char* cursor = c.text;
    EXPECT_DOUBLE_EQ((op.*c.step)(&cursor, 3), c.expected) << c.text;
    EXPECT_STREQ(cursor, c.rest) << c.text;
  }

  const char* list = " (1, x , 3) + 1";
  const ets_DoubleVec values = op.parseVec(&list, 5);
  ASSERT_EQ(values.size(), 3);
  EXPECT_EQ(values[1], 5);
  EXPECT_STREQ(list, " + 1");

  const char* open = "x)";
  EXPECT_TOOLKIT_ERROR(op.parseBlock(&open, 0),
                       "double vop_ScriptSclOp::parseBlock( const char** sA, double xA ):\n"
                       "parse error at position 'x)'\n'(' expected\n");
  const char* unclosed = "(1, 2";
  EXPECT_TOOLKIT_ERROR(op.parseVec(&unclosed, 0),
                       "ets_DoubleVec vop_ScriptSclOp::parseVec( const char** sA, double xA ):\n"
                       "parse error at position ''\n')' expected\n");
}

struct ErrorCase {
  const char* expression;
  const char* message;
};

TEST(ScriptSclOp, RefusesMalformedScriptsNamingWhereTheyWentWrong) {
  const ErrorCase cases[] = {
      {"pow(2)",
       "parseLow( const char** sA, double xA ):\nparse error at position ''\n"
       "pow requires two arguments"},
      {"pow(1,2,3)", "pow requires two arguments"},
      {".5", "parseLow( const char** sA, double xA ):\nparse error at position '.5'"},
      {"sinx",
       "parseBlock( const char** sA, double xA ):\nparse error at position 'x'\n"
       "'(' expected"},
      {"sin x", "parse error at position 'x'\n'(' expected"},
      {"cosh(x)", "parse error at position 'h(x)'\n'(' expected"},
      {"(x+1", "parse error at position ''\n')' expected"},
      {"max(1, 2",
       "parseVec( const char** sA, double xA ):\nparse error at position ''\n"
       "')' expected"},
      {"max(1;2)", "invalid termination at position ';2)'"},
      {"x+1)",
       "float vop_ScriptSclOp::map( float valA ) const:\nPremature completion of "
       "expression 'x+1)' at ')'.\nPossibly a closing bracket is missing."},
      {"1,2", "Premature completion of expression '1,2' at ',2'"},
      {"2 3", "parseHigh( const char** sA, double xA ):\ninvalid termination at position '3'"},
      {"y", "parse error at position 'y'"},
      {"E", "parse error at position 'E'"},
      {"P", "parse error at position 'P'"},
      {"", "parseLow( const char** sA, double xA ):\nparse error at position ''"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_PRED_FORMAT2(testing::IsSubstring, c.message,
                        ErrorOf([&] { Evaluate(c.expression, 1); }))
        << c.expression;
  }
}

TEST(ScriptSclOp, RefusesDeepBracketsInsteadOfExhaustingTheStack) {
  const auto nested = [](int depth, const char* open) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    return text + "x" + std::string(depth, ')');
  };
  EXPECT_EQ(Evaluate(nested(400, "(").c_str(), 2), 2);
  EXPECT_TOOLKIT_ERROR(Evaluate(nested(401, "(").c_str(), 1), "expression nested too deeply");
  EXPECT_TOOLKIT_ERROR(Evaluate(nested(100000, "(").c_str(), 1), "expression nested too deeply");
  EXPECT_TOOLKIT_ERROR(Evaluate(nested(401, "abs(").c_str(), 1), "expression nested too deeply");
}

TEST(ScriptSclOp, EvaluatesLongFlatTermsWhateverTheirLength) {
  // Quotients group from the right, so a chain of n twos is 2 when n is odd and 1 when it is even.
  for (const int factors : {401, 402, 100001}) {
    std::string chain = "2";
    for (int i = 1; i < factors; ++i) chain += "/2";
    EXPECT_EQ(Evaluate(chain.c_str(), 0), factors % 2 ? 2 : 1) << factors;
  }
  EXPECT_EQ(Evaluate((std::string(100000, '-') + "x").c_str(), 3), 3);
  EXPECT_EQ(Evaluate((std::string(100001, '-') + "x").c_str(), 3), -3);
  EXPECT_EQ(Evaluate("- + - 2 * - 3", 0), -6);
}

TEST(ScriptSclOp, ReadsTheLabelledAndTheBareTextFormAndWritesTheLabelledOne) {
  const auto bare = Parse<vop_ScriptSclOp>("vop_ScriptSclOp 1.00 { x * 2 # twice\n }");
  EXPECT_EQ(bare.stringE, "x*2");
  EXPECT_EQ(TextOf(bare), "vop_ScriptSclOp 1.00\n{\n\tstring = \"x*2\"\n}\n");
  EXPECT_EQ(Parse<vop_ScriptSclOp>(TextOf(bare)).stringE, "x*2");

  const auto labelled =
      Parse<vop_ScriptSclOp>("vop_ScriptSclOp 1.00 { string = \"max(x, 1) # kept\" }");
  EXPECT_EQ(labelled.stringE, "max(x, 1) # kept");
  EXPECT_EQ(Parse<vop_ScriptSclOp>(BinaryOf(labelled)).stringE, labelled.stringE);

  EXPECT_THROW(Parse<vop_ScriptSclOp>("vop_ScriptSclOp 1.00 { x"), ert_Error);
  EXPECT_THROW(Parse<vop_ScriptSclOp>("vop_ScriptSclOp 1.00 x"), ert_Error);
  EXPECT_TOOLKIT_ERROR(Parse<vop_ScriptSclOp>("vop_ScriptSclOp 1.01 { x }"), "newer");
}

}  // namespace
}  // namespace pictor
