// The back end behind MPSolver. The solver keeps the model and reports each change; the back end
// copies ("extracts") the model, solves it, and writes the solution into the model's parts.
#pragma once

#include <cstdint>
#include <string>

namespace optimization {

class MPSolveParameters;
class MPSolver;
class MPSolverConstraint;
class MPSolverVariable;

enum class MPResultStatus {
  OPTIMAL = 0,
  FEASIBLE = 1,  // A limit ended the search for a better solution.
  INFEASIBLE = 2,
  UNBOUNDED = 3,
  // An invalid model, a numerical failure, or a model known only to be infeasible or unbounded.
  ABNORMAL = 4,
  NOT_SOLVED = 6,
};

enum class MPBasisStatus { FREE, AT_LOWER_BOUND, AT_UPPER_BOUND, FIXED_VALUE, BASIC };

class MPSolverInterface {
 public:
  explicit MPSolverInterface(MPSolver* solver) : solver_(solver) {}
  virtual ~MPSolverInterface() = default;

  // Solving.

  virtual MPResultStatus SolveModel(const MPSolveParameters& parameters) = 0;
  // Forgets the copy of the model.
  virtual void ResetBackEnd() = 0;
  // May come from another thread during a solve. Returns whether the back end can be interrupted.
  virtual bool RequestInterrupt() { return false; }

  // Changes of the model.

  virtual void OnDirectionChanged(bool maximize) = 0;
  virtual void OnVariableAdded(const MPSolverVariable& variable) = 0;
  virtual void OnVariableBoundsChanged(int index, double lower, double upper) = 0;
  virtual void OnVariableIntegerChanged(int index, bool integer) = 0;
  virtual void OnConstraintAdded(const MPSolverConstraint& constraint) = 0;
  virtual void OnConstraintBoundsChanged(int index, double lower, double upper) = 0;
  virtual void OnCoefficientChanged(const MPSolverConstraint& constraint,
                                    const MPSolverVariable& variable, double new_value,
                                    double old_value) = 0;
  virtual void OnObjectiveCoefficientChanged(const MPSolverVariable& variable,
                                             double coefficient) = 0;
  virtual void OnObjectiveCleared() = 0;

  void set_maximize(bool maximize) { maximize_ = maximize; }
  // Extraction hands every variable and constraint over at once, so the extracted ones are those
  // below the counts of the last extraction, as a bit per item would record them.
  bool VariableIsExtracted(int index) const { return index < last_variable_index_; }
  bool ConstraintIsExtracted(int index) const { return index < last_constraint_index_; }

  // The last solve. The tests log why they fail.

  MPResultStatus result_status() const { return result_status_; }
  void set_result_status(MPResultStatus status) { result_status_ = status; }

  bool SolutionIsCurrent() const;
  virtual bool SolutionExists() const;
  bool CurrentSolutionExists() const { return SolutionIsCurrent() && SolutionExists(); }
  double ObjectiveValue() const { return CurrentSolutionExists() ? objective_value_ : 0.0; }

  virtual int64_t IterationCount() const = 0;
  virtual MPBasisStatus RowStatus(int index) const = 0;
  virtual MPBasisStatus ColumnStatus(int index) const = 0;

  // For discrete problems only.
  virtual int64_t NodeCount() const = 0;
  virtual double BestObjectiveBound() const = 0;
  virtual bool BestBoundExists() const;

  // The back end itself.

  virtual bool IsContinuousProblem() const = 0;
  virtual bool IsLinearProgram() const = 0;
  virtual bool IsIntegerProgram() const = 0;
  virtual std::string VersionText() const = 0;
  virtual void* UnderlyingSolver() = 0;

  // Parameters for the next solve. A value that is not supported is logged, and changes nothing.

  virtual void ApplyParameters(const MPSolveParameters& parameters) = 0;
  virtual void SetSpareDoubleParam(double value) = 0;
  virtual void SetPrimalTolerance(double value) = 0;
  virtual void SetDualTolerance(double value) = 0;
  virtual void SetPresolve(int value) = 0;
  virtual void SetScaling(int value) = 0;
  virtual void SetLpAlgorithm(int value) = 0;

  // What a back end need not offer. By default these decline.

  virtual void WriteModelFile(const std::string& file_name);
  virtual double ComputeExactConditionNumber() const;
  virtual bool SetSpecificParametersFromText(const std::string& text) { return false; }
  virtual bool ReadParameterFile(const std::string& file_name);
  virtual std::string ParameterFileExtension() const { return ".tmp"; }

 protected:
  enum SynchronizationStatus { RELOAD_NEEDED = 0, MODEL_IN_SYNC = 1, SOLUTION_IN_SYNC = 2 };

  // Copies the model if it has changed.
  void ExtractModel();
  virtual void ExtractVariables() = 0;
  virtual void ExtractConstraints() = 0;
  virtual void ExtractObjective() = 0;
  void ResetExtractionInformation();

  void ApplyCommonParameters(const MPSolveParameters& parameters);

  MPSolver* const solver_;
  SynchronizationStatus status_ = MODEL_IN_SYNC;
  MPResultStatus result_status_ = MPResultStatus::NOT_SOLVED;
  bool maximize_ = false;
  double objective_value_ = 0.0;

  // How many are extracted.
  int last_variable_index_ = 0;
  int last_constraint_index_ = 0;

 private:
  bool HasResult(const char* complaint) const;
};

}  // namespace optimization
