// The solver core's vocabulary: indices, dense vectors and the statuses of programs, variables and
// constraints.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/logging.h"

namespace optimization::trelp {

// Rows, columns and entries are indexed by int; this is the index of none of them.
inline constexpr int kNone = -1;

// The bound of an unbounded side.
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The unit roundoff of doubles: the most by which rounding the exact result of one operation to
// the nearest double moves it, relative to its size (half the gap between 1 and the next double).
inline constexpr double kUnitRoundoff = std::numeric_limits<double>::epsilon() / 2;

using DenseVector = std::vector<double>;
using IndexList = std::vector<int>;

// The size of a container, as an index.
template <typename Container>
int Size(const Container& container) {
  return static_cast<int>(container.size());
}

enum class ProblemStatus : int8_t {
  OPTIMAL = 0,
  PRIMAL_INFEASIBLE = 1,
  DUAL_INFEASIBLE = 2,
  INFEASIBLE_OR_UNBOUNDED = 3,
  PRIMAL_UNBOUNDED = 4,
  DUAL_UNBOUNDED = 5,
  INIT = 6,  // Nothing is decided.
  PRIMAL_FEASIBLE = 7,
  DUAL_FEASIBLE = 8,
  ABNORMAL = 9,
  INVALID_PROBLEM = 10,
  IMPRECISE = 11,  // An answer was found, and failed its verification.
};

// FREE is neither basic nor at a bound: an unbounded variable that rests at 0.
enum class VariableStatus : int8_t { BASIC, FIXED_VALUE, AT_LOWER_BOUND, AT_UPPER_BOUND, FREE };

// The same, of a row's activity.
enum class ConstraintStatus : int8_t { BASIC, FIXED_VALUE, AT_LOWER_BOUND, AT_UPPER_BOUND, FREE };

// Which of a variable's bounds are finite.
enum class VariableType : int8_t {
  UNCONSTRAINED,
  LOWER_BOUNDED,
  UPPER_BOUNDED,
  UPPER_AND_LOWER_BOUNDED,  // Also called boxed.
  FIXED_VARIABLE,
};

// Each logs a value outside its enumeration and names it "UNKNOWN" and the type.
std::string ProblemStatusName(ProblemStatus status);
std::string VariableStatusName(VariableStatus status);
std::string ConstraintStatusName(ConstraintStatus status);

// The constraint status of the same name. An invalid value is logged and gives FREE.
ConstraintStatus AsConstraintStatus(VariableStatus status);

// The status that the negated variable or row has: the two bounds change places.
template <typename BasisStatus>
constexpr BasisStatus Mirrored(BasisStatus status) {
  if (status == BasisStatus::AT_LOWER_BOUND) return BasisStatus::AT_UPPER_BOUND;
  if (status == BasisStatus::AT_UPPER_BOUND) return BasisStatus::AT_LOWER_BOUND;
  return status;
}

// The status that a multiple of the variable or row has.
template <typename BasisStatus>
constexpr BasisStatus StatusTimes(double factor, BasisStatus status) {
  return factor < 0.0 ? Mirrored(status) : status;
}

// Whether a pointer argument is null, in which case it is logged by its name under the given
// source and line. IS_NULL_ARGUMENT passes the caller's, so that the line names the operation
// that was given the null pointer.
bool IsNullArgument(const void* argument, const char* name, const char* source, int line);

}  // namespace optimization::trelp

#define IS_NULL_ARGUMENT(argument, name) \
  ::optimization::trelp::IsNullArgument((argument), (name), LOG_SOURCE, __LINE__)
