#include "tests/support/lp_glpk/glpk_program.h"

#include <glpk.h>

#include <cmath>
#include <memory>
#include <vector>

namespace optimization::trelp {
namespace {

// The kind of GLPK bound for a pair of bounds, infinite ones included.
int BoundKind(Bounds bounds) {
  if (!bounds.HasLower() && !bounds.HasUpper()) return GLP_FR;
  if (!bounds.HasUpper()) return GLP_LO;
  if (!bounds.HasLower()) return GLP_UP;
  return bounds.lower == bounds.upper ? GLP_FX : GLP_DB;
}

// GLPK leaves an infinite side out and reads 0.0 there.
double Finite(double bound) { return std::isfinite(bound) ? bound : 0.0; }

struct ProblemDeleter {
  void operator()(glp_prob* problem) const { glp_delete_prob(problem); }
};
using GlpkProblem = std::unique_ptr<glp_prob, ProblemDeleter>;

// GLPK numbers rows and columns from 1, and leaves entry 0 of its triplet arrays unused.
GlpkProblem ToGlpk(const LinearProgram& lp) {
  GlpkProblem problem(glp_create_prob());
  glp_prob* p = problem.get();
  glp_set_obj_dir(p, lp.maximize() ? GLP_MAX : GLP_MIN);
  glp_set_obj_coef(p, 0, lp.objective_offset());
  glp_add_rows(p, lp.num_rows());
  for (int row = 0; row < lp.num_rows(); ++row) {
    const Bounds bounds = lp.ConstraintBounds(row);
    glp_set_row_bnds(p, row + 1, BoundKind(bounds), Finite(bounds.lower), Finite(bounds.upper));
  }
  glp_add_cols(p, lp.num_cols());
  std::vector<int> rows = {0};
  std::vector<int> cols = {0};
  std::vector<double> values = {0.0};
  for (int col = 0; col < lp.num_cols(); ++col) {
    const Bounds bounds = lp.VariableBounds(col);
    glp_set_col_bnds(p, col + 1, BoundKind(bounds), Finite(bounds.lower), Finite(bounds.upper));
    glp_set_obj_coef(p, col + 1, lp.Cost(col));
    for (const auto [row, a] : lp.Column(col)) {
      rows.push_back(row + 1);
      cols.push_back(col + 1);
      values.push_back(a);
    }
  }
  glp_load_matrix(p, Size(values) - 1, rows.data(), cols.data(), values.data());
  return problem;
}

}  // namespace

GlpkAnswer SolveWithGlpk(const LinearProgram& lp) {
  glp_term_out(GLP_OFF);
  const GlpkProblem problem = ToGlpk(lp);
  glp_scale_prob(problem.get(), GLP_SF_AUTO);
  glp_smcp parameters;
  glp_init_smcp(&parameters);
  parameters.msg_lev = GLP_MSG_OFF;
  parameters.presolve = GLP_ON;
  if (glp_simplex(problem.get(), &parameters) != 0 || glp_get_status(problem.get()) != GLP_OPT) {
    return {};
  }
  return {true, lp.objective_scaling_factor() * glp_get_obj_val(problem.get())};
}

ExactAnswer SolveExactlyWithGlpk(const LinearProgram& lp) {
  glp_term_out(GLP_OFF);
  const GlpkProblem problem = ToGlpk(lp);
  glp_prob* p = problem.get();
  // The exact simplex refuses a program without rows or columns; an empty free row and a column
  // fixed at 0 change nothing.
  if (glp_get_num_rows(p) == 0) glp_add_rows(p, 1);
  if (glp_get_num_cols(p) == 0) glp_set_col_bnds(p, glp_add_cols(p, 1), GLP_FX, 0.0, 0.0);
  glp_smcp parameters;
  glp_init_smcp(&parameters);
  parameters.msg_lev = GLP_MSG_OFF;
  parameters.tm_lim = 60000;  // Milliseconds: a small program takes far less.
  if (glp_exact(p, &parameters) != 0) return {};
  switch (glp_get_status(p)) {
    case GLP_OPT:
      return {ExactAnswer::kOptimal, lp.objective_scaling_factor() * glp_get_obj_val(p)};
    case GLP_NOFEAS:
      return {ExactAnswer::kInfeasible};
    case GLP_UNBND:
      return {ExactAnswer::kUnbounded};
    default:
      return {};
  }
}

}  // namespace optimization::trelp
