#include "pictor/lp/mp_solve_parameters.h"

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/linear_solver/linear_solver"

namespace optimization {
namespace {

int UnknownParameter(int param) {
  LOG(ERROR) << "Trying to get an unknown parameter: " << param << ".";
  return -2;
}

}  // namespace

double MPSolveParameters::DoubleValue(DoubleParam param) const {
  switch (param) {
    case SPARE_DOUBLE_PARAM:
      return 1e-4;
    case PRIMAL_TOLERANCE:
    case DUAL_TOLERANCE:
      return 1e-7;
  }
  return UnknownParameter(param);
}

int MPSolveParameters::IntegerValue(IntegerParam param) const {
  switch (param) {
    case PRESOLVE:
    case SPARE_INTEGER_PARAM:
      return 1;
    case LP_ALGORITHM:
    case SCALING:
      return DEFAULT_INTEGER_VALUE;
  }
  return UnknownParameter(param);
}

}  // namespace optimization
