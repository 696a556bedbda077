#include "pictor/lp/data/lp_types.h"

#include "base/logging.h"

namespace optimization::trelp {
namespace {

constexpr const char* kProblemStatusNames[] = {"OPTIMAL",
                                               "PRIMAL_INFEASIBLE",
                                               "DUAL_INFEASIBLE",
                                               "INFEASIBLE_OR_UNBOUNDED",
                                               "PRIMAL_UNBOUNDED",
                                               "DUAL_UNBOUNDED",
                                               "INIT",
                                               "PRIMAL_FEASIBLE",
                                               "DUAL_FEASIBLE",
                                               "ABNORMAL",
                                               "INVALID_PROBLEM",
                                               "IMPRECISE"};

constexpr const char* kBasisStatusNames[] = {"BASIC", "FIXED_VALUE", "AT_LOWER_BOUND",
                                             "AT_UPPER_BOUND", "FREE"};

template <typename Enum, int kCount>
std::string NameIn(const char* const (&names)[kCount], const char* type, Enum status) {
  const int value = static_cast<int>(status);
  if (value >= 0 && value < kCount) return names[value];
  LOG(ERROR) << "Invalid " << type << " " << value;
  return std::string("UNKNOWN ") + type;
}

}  // namespace

std::string ProblemStatusName(ProblemStatus status) {
  return NameIn(kProblemStatusNames, "ProblemStatus", status);
}

std::string VariableStatusName(VariableStatus status) {
  return NameIn(kBasisStatusNames, "VariableStatus", status);
}

std::string ConstraintStatusName(ConstraintStatus status) {
  return NameIn(kBasisStatusNames, "ConstraintStatus", status);
}

ConstraintStatus AsConstraintStatus(VariableStatus status) {
  if (status >= VariableStatus::BASIC && status <= VariableStatus::FREE) {
    return static_cast<ConstraintStatus>(status);
  }
  LOG(ERROR) << "Invalid VariableStatus " << static_cast<int>(status);
  return ConstraintStatus::FREE;
}

bool IsNullArgument(const void* argument, const char* name, const char* source, int line) {
  if (argument != nullptr) return false;
  base::LogMessage(source, line, base::kLogERROR).stream() << name << " == NULL";
  return true;
}

}  // namespace optimization::trelp
