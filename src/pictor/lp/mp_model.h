// The parts of a model: variables, constraints and the objective. MPSolver creates and owns them,
// and they tell its back end of every change.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>

namespace optimization {

class MPSolverInterface;
class MPSolverVariable;

// A coefficient that was set back to 0.0 keeps its entry.
using MPCoefficients = std::unordered_map<const MPSolverVariable*, double>;

// What variables and constraints have in common. A bound may be infinite.
class MPBoundedItem {
 public:
  MPBoundedItem(int index, double lower, double upper, std::string name,
                MPSolverInterface* interface)
      : interface_(interface),
        index_(index),
        lower_bound_(lower),
        upper_bound_(upper),
        name_(std::move(name)) {}
  MPBoundedItem(const MPBoundedItem&) = delete;
  MPBoundedItem& operator=(const MPBoundedItem&) = delete;

  int index() const { return index_; }
  const std::string& name() const { return name_; }
  double lower_bound() const { return lower_bound_; }
  double upper_bound() const { return upper_bound_; }

 protected:
  // Returns whether they differ from the old ones.
  bool StoreBounds(double lower, double upper);
  bool AdmitsNoValue() const;

  MPSolverInterface* const interface_;

 private:
  const int index_;
  double lower_bound_;
  double upper_bound_;
  const std::string name_;
};

class MPSolverVariable : public MPBoundedItem {
 public:
  MPSolverVariable(int index, double lower, double upper, bool integer, std::string name,
                   MPSolverInterface* interface)
      : MPBoundedItem(index, lower, upper, std::move(name), interface), integer_(integer) {}

  bool integer() const { return integer_; }
  void SetBounds(double lower, double upper);

  // Without a current solution, logs why and returns 0.0.
  double SolutionValue() const;
  // As the last solve left it.
  double reduced_cost() const { return reduced_cost_; }

  std::string DebugText() const;

 private:
  friend class TRELPInterface;

  std::string DomainText() const;

  const bool integer_;
  double solution_value_ = 0.0;
  double reduced_cost_ = 0.0;
};

// lower_bound <= sum of coefficient * variable <= upper_bound.
class MPSolverConstraint : public MPBoundedItem {
 public:
  using MPBoundedItem::MPBoundedItem;

  void SetBounds(double lower, double upper);

  // Replaces the variable's coefficient. A null variable is ignored.
  void SetVariableCoefficient(const MPSolverVariable* variable, double coefficient);
  const MPCoefficients& coefficients() const { return coefficients_; }

  // As the last solve left it.
  double dual_value() const { return dual_value_; }

  std::string DebugText() const;

 private:
  friend class TRELPInterface;

  MPCoefficients coefficients_;
  double dual_value_ = 0.0;
};

// The objective has no constant term: nothing in the model sets one, so the program that the
// back end builds keeps an offset of 0.
class MPSolverObjective {
 public:
  explicit MPSolverObjective(MPSolverInterface* interface) : interface_(interface) {}
  MPSolverObjective(const MPSolverObjective&) = delete;
  MPSolverObjective& operator=(const MPSolverObjective&) = delete;

  // Replaces the variable's coefficient. A null variable is ignored.
  void SetVariableCoefficient(const MPSolverVariable* variable, double coefficient);
  const MPCoefficients& coefficients() const { return coefficients_; }

  void SetDirection(bool maximize);

  // Back to zero, and minimised.
  void Clear();

  // Without a current solution, logs why and returns 0.0.
  double Value() const;

 private:
  MPSolverInterface* const interface_;
  MPCoefficients coefficients_;
};

}  // namespace optimization
