// The whole of presolve: runs the steps in order, and undoes those that changed something in
// reverse.
#pragma once

#include <memory>
#include <vector>

#include "pictor/lp/presolve/preprocessor.h"

namespace optimization::trelp {

// Leaves the program in equations form, unless a step decides the status or the time runs out. A
// program with nothing left is OPTIMAL. Postsolve() can be called once.
class MainLpPreprocessor : public Preprocessor {
  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  void Simplify(LinearProgram& lp);

  // Each returns whether a step changed the program.
  template <typename... Steps>
  bool RunSteps(LinearProgram& lp);
  bool RunStep(std::unique_ptr<Preprocessor> step, LinearProgram& lp);

  std::vector<std::unique_ptr<Preprocessor>> kept_steps_;
  double given_magnitude_ = 0.0;  // Of the program as given.
};

}  // namespace optimization::trelp
