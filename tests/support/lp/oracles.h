// Judges answers to linear programs without any of the solver's code.
#pragma once

#include <string>

#include "pictor/lp/data/linear_program.h"

namespace optimization::trelp {

struct Verdict {
  enum Kind { kOptimal, kInfeasible, kUnbounded } kind;
  double optimum;
};

// Tries every vertex. For a few columns of small integers only.
Verdict EnumerateVertices(const LinearProgram& lp);

// Whether some ray of the program's recession cone improves the objective, which makes its dual
// infeasible. For the same programs as EnumerateVertices.
bool HasImprovingRay(const LinearProgram& lp);

// Says why the values and duals do not prove each other optimal: one of them is infeasible, or a
// duality gap remains. Empty when they do.
std::string OptimalityFault(const LinearProgram& lp, const DenseVector& values,
                            const DenseVector& duals, double tolerance = 1e-6);

// Says why the duals are no prices that meet the costs: some row's or column's price presses
// against a bound that it lacks, beyond the tolerance of the sums it came from. Empty when they
// meet them, and so bound the objective from the better side.
std::string PricesFault(const LinearProgram& lp, const DenseVector& duals, double tolerance = 1e-6);

}  // namespace optimization::trelp
