// The back end that solves continuous programs with our revised simplex. It copies the whole model
// for every solve, so all it does on a change is note that the solution is out of date.
#pragma once

#include <atomic>

#include "pictor/lp/driver/lp_solver.h"
#include "pictor/lp/mp_solver_interface.h"

namespace optimization {

class TRELPInterface : public MPSolverInterface {
 public:
  using MPSolverInterface::MPSolverInterface;

  // An interrupt that was requested before the solve is forgotten.
  MPResultStatus SolveModel(const MPSolveParameters& parameters) override;
  void ResetBackEnd() override;
  bool RequestInterrupt() override;

  void OnDirectionChanged(bool) override { Invalidate(); }
  void OnVariableAdded(const MPSolverVariable&) override { Invalidate(); }
  void OnVariableBoundsChanged(int, double, double) override { Invalidate(); }
  void OnVariableIntegerChanged(int index, bool integer) override;
  void OnConstraintAdded(const MPSolverConstraint&) override { Invalidate(); }
  void OnConstraintBoundsChanged(int, double, double) override { Invalidate(); }
  void OnCoefficientChanged(const MPSolverConstraint&, const MPSolverVariable&, double,
                            double) override {
    Invalidate();
  }
  void OnObjectiveCoefficientChanged(const MPSolverVariable&, double) override { Invalidate(); }
  void OnObjectiveCleared() override { Invalidate(); }

  int64_t IterationCount() const override { return lp_solver_.iteration_count(); }
  MPBasisStatus RowStatus(int index) const override;
  MPBasisStatus ColumnStatus(int index) const override;
  int64_t NodeCount() const override;
  double BestObjectiveBound() const override;

  bool IsContinuousProblem() const override { return true; }
  bool IsLinearProgram() const override { return true; }
  bool IsIntegerProgram() const override { return false; }
  std::string VersionText() const override { return "Trelp-0.0"; }
  void* UnderlyingSolver() override { return &lp_solver_; }

  void ApplyParameters(const MPSolveParameters& parameters) override;
  void SetSpareDoubleParam(double value) override;
  void SetPrimalTolerance(double value) override;
  void SetDualTolerance(double value) override;
  void SetPresolve(int value) override;
  void SetScaling(int value) override;
  void SetLpAlgorithm(int value) override;
  const trelp::TrelpParameters& parameters() const { return parameters_; }

 private:
  void Invalidate() { status_ = RELOAD_NEEDED; }
  void ExtractVariables() override;
  void ExtractConstraints() override;
  void ExtractObjective() override;
  void WriteSolutionIntoModel();

  trelp::LinearProgram linear_program_;
  trelp::LPSolver lp_solver_;
  trelp::TrelpParameters parameters_;
  // Atomic, since RequestInterrupt() may set it from another thread while the solve's time limit
  // reads it: a plain bool so shared is a data race.
  std::atomic<bool> interrupt_solve_ = false;
};

}  // namespace optimization
