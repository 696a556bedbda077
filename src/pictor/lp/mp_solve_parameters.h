// What MPSolver::Solve() takes: a few settings that any back end would understand, and the tuning
// parameters of the one there is.
#pragma once

#include "pictor/lp/schemas/trelp_parameters.pb.h"

namespace optimization {

class MPSolveParameters {
 public:
  enum DoubleParam : int { SPARE_DOUBLE_PARAM = 0, PRIMAL_TOLERANCE = 1, DUAL_TOLERANCE = 2 };
  enum IntegerParam : int {
    PRESOLVE = 1000,  // 0 or 1.
    LP_ALGORITHM = 1001,
    SPARE_INTEGER_PARAM = 1002,
    SCALING = 1003,  // 0 or 1.
  };
  enum LpAlgorithm { DUAL_SIMPLEX_ALGORITHM = 10, PRIMAL_SIMPLEX_ALGORITHM = 11 };

  // These leave a setting to the back end.
  static constexpr double DEFAULT_DOUBLE_VALUE = -1.0;
  static constexpr int DEFAULT_INTEGER_VALUE = -1;

  // Nothing sets these, so each reads its default: LP_ALGORITHM, never set, reads as -1. An unknown
  // identifier is logged, and reads as -2.
  double DoubleValue(DoubleParam param) const;
  int IntegerValue(IntegerParam param) const;

  // The fields that are set here override everything else.
  trelp::TrelpParameters trelp_parameters;
};

}  // namespace optimization
