// A scalar operator written as an arithmetic expression in the variable x, such as
// "max(0, 1 - x*x)".
//
// The text is parsed anew on every call of `map`. The language has numbers, x, PI, + - * /,
// brackets and the functions abs, asin, acos, atan, cos, exp, log, sin, sqrt, tan (one argument),
// max and min (any number of arguments) and pow (two). Sums and differences group from the left,
// but the right operand of * and / is a whole term, so products and quotients group from the right:
// 8/2/2 is 8. Stored module files rely on that grouping.
#pragma once

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {

class vop_ScriptSclOp : public ets_ScalarOperator {
  EBS_CLASS(vop_ScriptSclOp, ets_ScalarOperator);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarOperator);

  vop_ScriptSclOp() = default;
  explicit vop_ScriptSclOp(const char* expression) : stringE(expression) {}

  // The expression's value at x = value, computed in double. A malformed expression throws an
  // ert_Error that quotes the text from where it went wrong; a value outside a function's domain
  // comes back as NaN or infinity.
  float map(float value) const override;

  // The parser's steps, each reading from the cursor `*s` with x = `x` and leaving the cursor
  // behind what it read: an expression (sums and differences of terms, up to the end, ')' or
  // ','), a term (a primary with its signs and the products and quotients behind it), a
  // bracketed expression, and a bracketed, comma-separated list of expressions.
  double parseHigh(const char** s, double x) const;
  double parseLow(const char** s, double x) const;
  double parseBlock(const char** s, double x) const;
  ets_DoubleVec parseVec(const char** s, double x) const;

  void clear() override { stringE.clear(); }

  ebs_String stringE;

 private:
  void writeBody(esm_OutStream& out) const;
  void readBody(esm_InStream& in);
};

}  // namespace pictor
