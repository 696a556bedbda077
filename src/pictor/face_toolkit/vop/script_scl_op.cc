#include "pictor/face_toolkit/vop/script_scl_op.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {
namespace {

constexpr double kPi = 3.141592653589793;

// Each pair of brackets, those of a function too, nests one expression in another and takes stack.
// Deeper text is refused rather than allowed to exhaust it. Signs and products, however many, are
// read in a loop and nest nothing.
constexpr int kMaxBracketDepth = 400;

constexpr const char* kExpressionSignature =
    "double vop_ScriptSclOp::parseHigh( const char** sA, double xA )";
constexpr const char* kTermSignature =
    "double vop_ScriptSclOp::parseLow( const char** sA, double xA )";
constexpr const char* kBlockSignature =
    "double vop_ScriptSclOp::parseBlock( const char** sA, double xA )";
constexpr const char* kListSignature =
    "ets_DoubleVec vop_ScriptSclOp::parseVec( const char** sA, double xA )";

// A recursive-descent evaluator over the text: it computes while it parses, and keeps nothing.
class Evaluator {
 public:
  Evaluator(const char* text, double x) : cursorE(text), xE(x) {}

  const char* cursor() const { return cursorE; }

  double bracketed() { return block(); }
  ets_DoubleVec bracketedList() { return list(); }

  // Sums and differences of terms; stops in front of the end, ')' or ','.
  double expression() {
    skipWhiteSpace();
    double value = term();
    for (;;) {
      const char next = *cursorE;
      if (next == '\0' || next == ')' || next == ',') return value;
      if (next == '+') {
        ++cursorE;
        value += term();
      } else if (next == '-') {
        ++cursorE;
        value -= term();
      } else {
        throw ert_Error("%s:\ninvalid termination at position '%s'", kExpressionSignature, cursorE);
      }
    }
  }

  // Signs and a primary, then perhaps '*' or '/' and a whole further term: so products and
  // quotients group from the right (8/2/2 is 8), and a sign covers the rest of the term (-2*3 is
  // -(2*3)). The chain of factors is read first and then folded from its end.
  double term() {
    const size_t first = factorsE.size();
    for (;;) {
      Factor factor;
      factor.negated = signs();
      factor.value = primary();
      skipWhiteSpace();
      factor.following = *cursorE;
      factorsE.push_back(factor);
      if (factor.following != '*' && factor.following != '/') break;
      ++cursorE;
    }
    double value = 0;
    for (size_t i = factorsE.size(); i-- > first;) {
      const Factor& factor = factorsE[i];
      if (i + 1 < factorsE.size()) {
        value = factor.following == '*' ? factor.value * value : factor.value / value;
      } else {
        value = factor.value;
      }
      if (factor.negated) value = -value;
    }
    factorsE.resize(first);
    return value;
  }

 private:
  // One primary of a term, with the signs in front of it and the operator behind it.
  struct Factor {
    bool negated = false;  // An odd number of '-' signs.
    double value = 0;
    char following = '\0';
  };

  class DepthGuard {
   public:
    DepthGuard(Evaluator& evaluator, const char* signature) : evaluatorE(evaluator) {
      if (++evaluatorE.depthE > kMaxBracketDepth) {
        throw ert_Error("%s:\nexpression nested too deeply at position '%s'", signature,
                        evaluatorE.cursorE);
      }
    }
    ~DepthGuard() { --evaluatorE.depthE; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    Evaluator& evaluatorE;
  };

  // Whether the signs at the cursor, with white space between them, negate what follows.
  bool signs() {
    bool negated = false;
    for (;;) {
      skipWhiteSpace();
      if (*cursorE == '-') {
        negated = !negated;
      } else if (*cursorE != '+') {
        return negated;
      }
      ++cursorE;
    }
  }

  double primary() {
    skipWhiteSpace();
    const char first = *cursorE;
    if (first >= '0' && first <= '9') return number();
    switch (first) {
      case 'x':
        ++cursorE;
        return xE;
      case '(':
        return block();
      case 'P':
        if (consume("PI")) return kPi;
        break;
      case 'a':
        if (consume("abs")) {
          const double argument = block();
          return argument > 0 ? argument : -argument;
        }
        if (consume("asin")) return std::asin(block());
        if (consume("acos")) return std::acos(block());
        if (consume("atan")) return std::atan(block());
        break;
      case 'c':
        if (consume("cos")) return std::cos(block());
        break;
      case 'e':
        if (consume("exp")) return std::exp(block());
        break;
      case 'l':
        if (consume("log")) return std::log(block());
        break;
      case 's':
        if (consume("sin")) return std::sin(block());
        if (consume("sqrt")) return std::sqrt(block());
        break;
      case 't':
        if (consume("tan")) return std::tan(block());
        break;
      case 'm':
        if (consume("max")) return largest(list());
        if (consume("min")) return smallest(list());
        break;
      case 'p':
        if (consume("pow")) return power(list());
        break;
    }
    throw ert_Error("%s:\nparse error at position '%s'", kTermSignature, cursorE);
  }

  // Digits, an optional fraction behind '.', an optional exponent behind 'e' or 'E'.
  double number() {
    double value = digits(nullptr);
    if (*cursorE == '.') {
      ++cursorE;
      int count = 0;
      const double fraction = digits(&count);
      value += fraction * std::pow(10.0, -count);
    }
    if (*cursorE == 'e' || *cursorE == 'E') {
      ++cursorE;
      double sign = 1;
      if (*cursorE == '-' || *cursorE == '+') sign = *cursorE++ == '-' ? -1 : 1;
      value *= std::pow(10.0, sign * digits(nullptr));
    }
    return value;
  }

  double digits(int* count) {
    double value = 0;
    for (; *cursorE >= '0' && *cursorE <= '9'; ++cursorE) {
      value = value * 10 + (*cursorE - '0');
      if (count) ++*count;
    }
    return value;
  }

  double block() {
    const DepthGuard guard(*this, kBlockSignature);
    open(kBlockSignature);
    const double value = expression();
    close(kBlockSignature);
    return value;
  }

  ets_DoubleVec list() {
    const DepthGuard guard(*this, kListSignature);
    open(kListSignature);
    ets_DoubleVec values;
    values.append(expression());
    while (*cursorE == ',') {
      ++cursorE;
      values.append(expression());
    }
    close(kListSignature);
    return values;
  }

  double power(const ets_DoubleVec& arguments) const {
    if (arguments.size() != 2) {
      throw ert_Error("%s:\nparse error at position '%s'\npow requires two arguments\n",
                      kTermSignature, cursorE);
    }
    return std::pow(arguments[0], arguments[1]);
  }

  static double largest(const ets_DoubleVec& values) {
    double result = values[0];
    for (int32_t i = 1; i < values.size(); ++i) result = values[i] > result ? values[i] : result;
    return result;
  }

  static double smallest(const ets_DoubleVec& values) {
    double result = values[0];
    for (int32_t i = 1; i < values.size(); ++i) result = values[i] < result ? values[i] : result;
    return result;
  }

  void open(const char* signature) {
    skipWhiteSpace();
    if (*cursorE != '(') {
      throw ert_Error("%s:\nparse error at position '%s'\n'(' expected\n", signature, cursorE);
    }
    ++cursorE;
  }

  void close(const char* signature) {
    if (*cursorE != ')') {
      throw ert_Error("%s:\nparse error at position '%s'\n')' expected\n", signature, cursorE);
    }
    ++cursorE;
  }

  // Consumes the name when all of its letters follow; what comes after them is not looked at.
  bool consume(const char* name) {
    const size_t length = std::strlen(name);
    if (std::strncmp(cursorE, name, length) != 0) return false;
    cursorE += length;
    return true;
  }

  void skipWhiteSpace() {
    while (*cursorE == ' ' || *cursorE == '\t' || *cursorE == '\n' || *cursorE == '\r') ++cursorE;
  }

  const char* cursorE;
  double xE;
  int depthE = 0;                // Brackets open around the cursor.
  std::vector<Factor> factorsE;  // Of the terms being read, the innermost last.
};

}  // namespace

EBS_DEFINE_CLASS(vop_ScriptSclOp);

void vop_ScriptSclOp::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writeBody, &Self::readBody);
  s.copied(&Self::stringE);
}

namespace {

// Runs one step of the evaluator from the cursor and moves the cursor behind what it read.
template <class Step>
auto parseStep(const char** s, double x, Step step) {
  Evaluator evaluator(*s, x);
  const auto value = step(evaluator);
  *s = evaluator.cursor();
  return value;
}

}  // namespace

double vop_ScriptSclOp::parseHigh(const char** s, double x) const {
  return parseStep(s, x, [](Evaluator& evaluator) { return evaluator.expression(); });
}

double vop_ScriptSclOp::parseLow(const char** s, double x) const {
  return parseStep(s, x, [](Evaluator& evaluator) { return evaluator.term(); });
}

double vop_ScriptSclOp::parseBlock(const char** s, double x) const {
  return parseStep(s, x, [](Evaluator& evaluator) { return evaluator.bracketed(); });
}

ets_DoubleVec vop_ScriptSclOp::parseVec(const char** s, double x) const {
  return parseStep(s, x, [](Evaluator& evaluator) { return evaluator.bracketedList(); });
}

float vop_ScriptSclOp::map(float value) const {
  const char* cursor = stringE.c_str();
  const double result = parseHigh(&cursor, value);
  if (*cursor != '\0') {
    throw ert_Error(
        "%s:\nPremature completion of expression '%s' at '%s'.\nPossibly a closing bracket is "
        "missing.",
        "float vop_ScriptSclOp::map( float valA ) const", stringE.c_str(), cursor);
  }
  return static_cast<float>(result);
}

void vop_ScriptSclOp::writeBody(esm_OutStream& out) const {
  out.label("{\n").indent();
  out.field("string = ", stringE);
  out.outdent();
  out.label("}\n");
}

// Text has the labelled string, or the expression bare between the braces, where white space and
// comments fall away.
void vop_ScriptSclOp::readBody(esm_InStream& in) {
  if (!in.isText()) {
    in >> stringE;
    return;
  }
  in.expect("{");
  if (in.match("string")) {
    in.expect("=");
    in >> stringE;
    in.expect("}");
    return;
  }
  stringE.clear();
  for (;;) {
    in.skipWhiteSpace();
    if (in.eof()) in.parseError("'}' expected");
    const char next = static_cast<char>(in.get());
    if (next == '}') return;
    stringE.append(next);
  }
}

}  // namespace pictor
