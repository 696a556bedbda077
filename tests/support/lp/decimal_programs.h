// Programs of ordinary decimal data, as a modeller writes them: entries of four significant digits
// from 1e-3 to 1e3, 20 to 300 rows, built round a degenerate optimum, some rows and columns decimal
// multiples of others. Every number is worked out exactly in decimals and then read as the nearest
// double, so that a program is what it was meant to be as written, and within a rounding of it as
// doubles (a row of a multiple of another, both at their bounds, may miss by 1e-14 there).
#pragma once

#include "pictor/lp/data/linear_program.h"

namespace optimization::trelp {

struct DecimalProgram {
  // kInfeasibleByCombination: a row that a positive combination of 2 to 5 rows, by their upper
  // bounds, makes asks more than those bounds allow; the rows share columns, the weights have two
  // decimals, and no row or column is a multiple of another, so that the combination's entries
  // are decimals of up to eight places that the doubles round.
  // kUnboundedCancelling: a ray of two or three new columns whose entries cancel on the rows that
  // they meet as decimals but not as doubles, so that only their rounding stops it (at an optimum
  // of -1e11 or beyond), in a program without rows or columns that are multiples of others.
  enum Kind {
    kOptimal,
    kInfeasible,
    kUnbounded,
    kInfeasibleByCombination,
    kUnboundedCancelling
  } kind;
  LinearProgram lp;
  // kOptimal: the optimum as written. kInfeasible, kInfeasibleByCombination: how much more than
  // their bounds allow the combination of rows asks, relative to the larger of 1 and its bound
  // (1e-6 to 1e-1). kUnbounded, kUnboundedCancelling: what the ray gains for each unit of its last
  // column, or its first (1e-4 to 1).
  double measure = 0.0;
  // The point that the program was built round, read as doubles: optimal as written for kOptimal,
  // and a point of every row but the combination's for the infeasible kinds.
  DenseVector point;
};

// How many kinds there are; the benchmark draws the kind of seed s as s modulo this.
inline constexpr int kNumDecimalKinds = 5;

// The kind, then the program, drawn from the seed.
DecimalProgram MakeDecimalProgram(DecimalProgram::Kind kind, int seed);

}  // namespace optimization::trelp
