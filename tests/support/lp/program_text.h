// Linear programs written as text: free MPS, and a short form of small programs, one block each,
// that the fuzz target prints for what it finds:
//
//   ## name
//   max setting=2 offset=-1e+300
//     x0: cost 1.0 in [-inf, 4.0]
//     r0: 1e9 <= [-4.0, -2.0] <= inf
//
// The second line holds the direction, the index of the parameter setting (in AllSettings()) that
// showed the fault, and the objective's constant; then each column's cost and bounds, and each
// row's bounds and dense coefficients.
#pragma once

#include <string>
#include <vector>

#include "pictor/lp/data/linear_program.h"

namespace optimization::trelp {

// Free MPS: the first N row is the objective, minimised; the others are dropped. A column without
// a bound is in [0, inf[; an upper bound below zero alone makes the lower one -inf, as most
// readers do. Ends the process on text that it cannot read. The program comes cleaned up.
LinearProgram ReadFreeMps(const std::string& text);

struct SmallProgram {
  std::string name;
  int setting = 0;
  LinearProgram lp;
};

// Ends the process on text that it cannot read. The programs come cleaned up.
std::vector<SmallProgram> ReadSmallPrograms(const std::string& text);

// The block of one program, with the given name and setting; numbers keep every digit.
std::string SmallProgramText(const std::string& name, int setting, const LinearProgram& lp);

}  // namespace optimization::trelp
