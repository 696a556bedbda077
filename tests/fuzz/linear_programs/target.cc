// Small linear programs, decoded from the bytes (ProgramFromBytes), solved under the facade's
// defaults and under every parameter setting that the tests use, and each answer judged against
// GLPK's simplex in exact rational arithmetic, proved on the numbers as written: an optimum only at
// the true value (within twice the setting's own check tolerance) and at a point that meets every
// row and bound within that tolerance and has the claimed objective, an infeasible or unbounded
// program only where it is so, and every solve ends. A wrong answer prints the program and aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tests/support/lp/program_text.h"
#include "tests/support/lp/sample_programs.h"
#include "tests/support/lp_judge/every_solve.h"

namespace optimization::trelp {
namespace {

void JudgeTheBytes(const uint8_t* data, size_t size) {
  const LinearProgram lp = ProgramFromBytes(data, size);
  const std::optional<ProgramTruths> truths = ExactTruths(lp);
  if (!truths) return;
  for (const JudgedSolve& solve : JudgeEverySolve(lp, *truths)) {
    if (solve.fault.empty()) continue;
    // The facade's fault is shown with the program it solved, under the defaults.
    const int setting = solve.setting == kFacadeSetting ? 0 : solve.setting;
    std::fprintf(stderr, "%s under %s\n%s", solve.fault.c_str(), SettingName(solve.setting).c_str(),
                 SmallProgramText("found", setting, ProgramOfSetting(lp, solve.setting)).c_str());
    std::abort();
  }
}

}  // namespace
}  // namespace optimization::trelp

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  optimization::trelp::JudgeTheBytes(data, size);
  return 0;
}
