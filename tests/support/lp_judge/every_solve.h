// Solves a program under the facade's defaults, under every parameter setting of AllSettings() and
// under the camera path's, and judges each claim against the program's exact truth, which GLPK's
// simplex in rational arithmetic finds on the numbers as written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pictor/lp/data/linear_program.h"
#include "tests/support/lp/claims.h"

namespace optimization::trelp {

// The program's truth; nothing where GLPK's exact simplex leaves it undecided, or finds an optimum
// past the doubles' range that it cannot hand back.
std::optional<Truth> ExactTruth(const LinearProgram& lp);

struct ProgramTruths {
  Truth program;
  // Of the program without its objective constant, which the facade cannot hold: the facade is
  // judged on that program. Nothing where that one is undecided.
  std::optional<Truth> without_constant;
};

// Nothing where the program itself is undecided.
std::optional<ProgramTruths> ExactTruths(const LinearProgram& lp);

// Truths read back from text hold no search for a ray within a tolerance, which ExactTruths gives
// every program that is not unbounded: without it, an answer of no optimum that is right within
// the tolerance would be judged wrong after a run that kept the truths, and right after one that
// found them. This gives them the searches of `lp` (and of `lp` without its constant).
void SearchRaysOf(const LinearProgram& lp, ProgramTruths& truths);

// Which solve: the facade's defaults, an index into AllSettings(), or the camera path's setting.
inline constexpr int kFacadeSetting = -1;
int CameraSetting();

// The solve's name, as the settings give it.
std::string SettingName(int setting);

struct JudgedSolve {
  int setting;
  ProblemStatus status;
  double objective;
  // What WrongClaim finds wrong with the claim; empty when it is true or makes none.
  std::string fault;
  // The processor time that the solve took.
  double seconds = 0.0;
};

// The facade's solve comes first (where its program's truth is known), then AllSettings() in order,
// then the camera path's. The facade's answer is judged as the driver's: its point, through the
// variables' values, and for an unbounded program the point that the driver finds under the same
// defaults.
std::vector<JudgedSolve> JudgeEverySolve(const LinearProgram& lp, const ProgramTruths& truths);

// The program that the solve ran on: for the facade, the program without its constant.
LinearProgram ProgramOfSetting(const LinearProgram& lp, int setting);

}  // namespace optimization::trelp
