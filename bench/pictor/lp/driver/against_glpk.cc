// The solver against another simplex solver, GLPK, on the camera paths that the stabiliser solves,
// with the stabiliser's parameters: both must reach the same optimum, and ours should take less
// time. GLPK gets the program as it stands, with its automatic scaling and its presolver on, as
// ours scales and presolves, and its own tolerances.

#include <glpk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "pictor/lp/driver/lp_solver.h"
#include "tests/support/lp/sample_programs.h"
#include "tests/support/lp/settings.h"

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

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

double SolveWithOurs(const LinearProgram& lp) {
  LPSolver solver;
  solver.SetParameters(CameraPathSetting());
  TimeLimit time_limit;
  if (solver.SolveWithTimeLimit(lp, &time_limit) != ProblemStatus::OPTIMAL) {
    Fail("Our solver found no optimum.");
  }
  return solver.objective_value();
}

double SolveWithGlpk(const LinearProgram& lp) {
  const GlpkProblem problem = ToGlpk(lp);
  glp_scale_prob(problem.get(), GLP_SF_AUTO);
  glp_smcp parameters;
  glp_init_smcp(&parameters);
  parameters.msg_lev = GLP_MSG_OFF;
  parameters.presolve = GLP_ON;
  if (glp_simplex(problem.get(), &parameters) != 0 || glp_get_status(problem.get()) != GLP_OPT) {
    Fail("GLPK found no optimum.");
  }
  return lp.objective_scaling_factor() * glp_get_obj_val(problem.get());
}

void Run(const std::vector<int>& lengths) {
  glp_term_out(GLP_OFF);
  for (const int frames : lengths) {
    const LinearProgram lp = CameraPathProgram(frames, frames);
    double ours = 0.0;
    double theirs = 0.0;
    // Short solves are timed more often, as the least of many is steadier on a busy machine.
    const int runs = frames <= 30 ? 15 : frames <= 100 ? 3 : 1;
    const double our_seconds = bench::Seconds([&] { ours = SolveWithOurs(lp); }, runs);
    const double their_seconds = bench::Seconds([&] { theirs = SolveWithGlpk(lp); }, runs);
    // These programs leave the optimum as loose as the feasibility tolerances are: on 30 frames,
    // GLPK's 1e-7 on the bounds is worth 6 % of an optimum of 0.0047. So the optima need agree only
    // as closely as the stabiliser checks its answers, to 1e-3 of the optimum or of 1.
    if (std::abs(ours - theirs) > 1e-3 * std::max({1.0, std::abs(ours), std::abs(theirs)})) {
      char message[128];
      std::snprintf(message, sizeof message, "The optima of %d frames differ: %.12g against %.12g.",
                    frames, ours, theirs);
      Fail(message);
    }
    bench::PrintRatio("camera path of " + std::to_string(frames) + " frames / GLPK's", our_seconds,
                      their_seconds, "< 1");
  }
}

}  // namespace
}  // namespace optimization::trelp

// Paths of other lengths may be given in frames. Both solvers take time that grows much faster than
// the length: beyond 300 frames a reading takes minutes.
int main(int argc, char** argv) {
  std::vector<int> lengths = {30, 100, 300};
  if (argc > 1) lengths.clear();
  for (int i = 1; i < argc; ++i) lengths.push_back(std::atoi(argv[i]));
  optimization::trelp::Run(lengths);
}
