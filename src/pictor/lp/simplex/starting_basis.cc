#include "pictor/lp/simplex/starting_basis.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "pictor/lp/simplex/initial_basis.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/revised_simplex"

namespace optimization::trelp {
namespace {

VariableStatus DefaultStatus(const SimplexState& state, int col) {
  const Bounds bounds = state.problem.BoundsOf(col);
  if (bounds.IsFixed()) return VariableStatus::FIXED_VALUE;
  if (bounds.IsFree()) return VariableStatus::FREE;
  if (state.parameters.use_singleton_columns() &&
      state.problem.packed_matrix.EntryCount(col) == 1) {
    const double cost = state.problem.objective[col];
    if (cost > 0.0 && bounds.HasLower()) return VariableStatus::AT_LOWER_BOUND;
    if (cost < 0.0 && bounds.HasUpper()) return VariableStatus::AT_UPPER_BOUND;
  }
  return std::abs(bounds.lower) <= std::abs(bounds.upper) ? VariableStatus::AT_LOWER_BOUND
                                                          : VariableStatus::AT_UPPER_BOUND;
}

void SetDefaultStatuses(SimplexState& state) {
  state.statuses.Reset(state.problem.num_cols);
  for (int col = 0; col < state.problem.num_cols; ++col) {
    state.SetNonBasicStatusAndValue(col, DefaultStatus(state, col));
  }
}

void FillWithSlacks(SimplexState& state) {
  state.basis.resize(state.problem.num_rows, kNone);
  for (int row = 0; row < state.problem.num_rows; ++row) {
    if (state.basis[row] == kNone) state.basis[row] = state.problem.SlackOf(row);
  }
}

// The movable columns with one entry, cheapest first for each unit that they add to their row.
IndexList SingletonColumnsByCost(const SimplexState& state) {
  const SimplexProblem& problem = state.problem;
  std::vector<std::pair<double, int>> ranked;
  for (int col = 0; col < problem.num_cols; ++col) {
    const SparseVector& column = problem.matrix_view.column(col);
    if (column.size() != 1 || problem.BoundsOf(col).IsFixed()) continue;
    const double unit_cost = problem.objective[col] / std::abs(column[0].coefficient);
    ranked.emplace_back(state.values[col] == problem.lower_bound[col] ? unit_cost : -unit_cost,
                        col);
  }
  std::sort(ranked.begin(), ranked.end());
  IndexList columns;
  for (const auto& [unit_cost, col] : ranked) columns.push_back(col);
  return columns;
}

// Gives each row, where possible, a singleton column that can absorb its residual and so makes it
// feasible. A boxed column that is too short absorbs what it can, at its other bound. A column that
// absorbs its row's residual is only put in the basis list here: installing the basis makes every
// listed column BASIC and solves for the basic values, which gives it the value it would absorb.
void PlaceSingletonColumns(SimplexState& state) {
  DenseVector row_residual = state.values.RowResiduals();
  for (const int col : SingletonColumnsByCost(state)) {
    const auto [row, a] = state.problem.matrix_view.column(col)[0];
    if (state.basis[row] == kNone) state.basis[row] = col;
    if (row_residual[row] == 0.0) continue;

    const Bounds bounds = state.problem.BoundsOf(col);
    const double value = state.values[col];
    const double change = row_residual[row] / a;
    if (bounds.Contains(value + change)) {
      state.basis[row] = col;
      row_residual[row] = 0.0;
    } else if (value == (change > 0.0 ? bounds.lower : bounds.upper)) {
      state.SetNonBasicStatusAndValue(col, Mirrored(state.statuses.variable_statuses()[col]));
      row_residual[row] -= a * (state.values[col] - value);
    }
  }
}

void CompletePrimalBasis(SimplexState& state, InitialBasis& heuristics) {
  const TrelpParameters& parameters = state.parameters;
  if (parameters.initial_basis() == TrelpParameters::TRIANGULAR) {
    const IndexList incomplete = state.basis;
    if (heuristics.TriangularPrimalCompletion(state.problem.num_cols, state.basis)) return;
    LOG(WARNING) << "Reverting to Bixby's initial basis algorithm.";
    state.basis = incomplete;
  } else if (parameters.initial_basis() != TrelpParameters::BIXBY) {
    LOG(WARNING) << "Unsupported initial_basis parameters: "
                 << static_cast<int>(parameters.initial_basis());
    return;
  } else if (!parameters.enable_scaling()) {
    LOG(WARNING) << "Bixby initial basis algorithm requires the problem to be scaled. "
                 << "Skipping Bixby's algorithm.";
  }
  if (parameters.enable_scaling())
    heuristics.BixbyCompletion(state.problem.slack_start, state.basis);
}

// A fixed column in the basis would only have to be pivoted out.
void ReplaceFixedColumns(SimplexState& state) {
  bool has_gaps = false;
  for (int& col : state.basis) {
    if (!state.problem.BoundsOf(col).IsFixed()) continue;
    col = kNone;
    has_gaps = true;
  }
  if (!has_gaps) return;

  InitialBasis heuristics(state.problem, state.statuses.variable_types());
  if (state.parameters.run_dual_simplex()) {
    heuristics.TriangularDualCompletion(state.problem.num_cols, state.basis);
  } else {
    CompletePrimalBasis(state, heuristics);
  }
  FillWithSlacks(state);
}

Status FactorizeBasis(SimplexState& state) {
  TRELP_RETURN_IF_ERROR(state.factorization.FactorizeFresh());
  state.AbsorbFactorPermutation();
  return Status();
}

void ComputeBasicValues(SimplexState& state) {
  for (const int col : state.basis) state.statuses.SetStatus(col, VariableStatus::BASIC);
  state.values.RecomputeBasicValues();
}

}  // namespace

Status BuildStartingBasis(SimplexState& state) {
  const TrelpParameters& parameters = state.parameters;
  SetDefaultStatuses(state);
  state.basis.assign(state.problem.num_rows, kNone);
  if (!parameters.run_dual_simplex() && parameters.use_singleton_columns()) {
    PlaceSingletonColumns(state);
  }
  FillWithSlacks(state);

  const IndexList diagonal_basis = state.basis;
  if (parameters.initial_basis() != TrelpParameters::NONE) ReplaceFixedColumns(state);
  if (!FactorizeBasis(state).ok()) {
    // A poor guess is no reason to fail the solve.
    state.basis = diagonal_basis;
    TRELP_RETURN_IF_ERROR(FactorizeBasis(state));
  }
  ComputeBasicValues(state);
  return Status();
}

Status ResumeFromLastBasis(SimplexState& state) {
  const std::vector<VariableStatus> saved = state.statuses.variable_statuses();
  SetDefaultStatuses(state);
  for (int col = 0; col < Size(saved); ++col) {
    // With fewer than two different bounds, the default is the only non-basic status there is.
    const bool at_bound = saved[col] == VariableStatus::AT_LOWER_BOUND ||
                          saved[col] == VariableStatus::AT_UPPER_BOUND;
    if (at_bound && state.statuses.IsBoxed(col)) state.SetNonBasicStatusAndValue(col, saved[col]);
  }

  if (Size(state.basis) == state.problem.num_rows) {
    TRELP_RETURN_IF_ERROR(state.RefactorIfRequested(true));
  } else {
    FillWithSlacks(state);
    state.dual_norms.Invalidate();
    TRELP_RETURN_IF_ERROR(FactorizeBasis(state));
  }
  ComputeBasicValues(state);
  return Status();
}

}  // namespace optimization::trelp
