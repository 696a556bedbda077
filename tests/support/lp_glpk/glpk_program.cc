#include "tests/support/lp_glpk/glpk_program.h"

#include <glpk.h>
#include <gmp.h>
#include <gmpxx.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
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

// The other way: GLPK's kind of bound and its two numbers.
Bounds BoundsOf(int kind, double lower, double upper) {
  switch (kind) {
    case GLP_FR:
      return {-kInfinity, kInfinity};
    case GLP_LO:
      return {lower, kInfinity};
    case GLP_UP:
      return {-kInfinity, upper};
    case GLP_FX:
      return {lower, lower};
    default:
      return {lower, upper};
  }
}

struct ProblemDeleter {
  void operator()(glp_prob* problem) const { glp_delete_prob(problem); }
};
using GlpkProblem = std::unique_ptr<glp_prob, ProblemDeleter>;

struct TranslatorDeleter {
  void operator()(glp_tran* translator) const { glp_mpl_free_wksp(translator); }
};

// GLPK numbers rows and columns from 1, and leaves entry 0 of its triplet arrays unused.
GlpkProblem ToGlpk(const LinearProgram& lp) {
  GlpkProblem problem(glp_create_prob());
  glp_prob* p = problem.get();
  glp_set_obj_dir(p, lp.maximize() ? GLP_MAX : GLP_MIN);
  glp_set_obj_coef(p, 0, lp.objective_offset());
  // GLPK ends the process when asked to add no rows or no columns.
  if (lp.num_rows() > 0) glp_add_rows(p, lp.num_rows());
  for (int row = 0; row < lp.num_rows(); ++row) {
    const Bounds bounds = lp.ConstraintBounds(row);
    glp_set_row_bnds(p, row + 1, BoundKind(bounds), Finite(bounds.lower), Finite(bounds.upper));
  }
  if (lp.num_cols() > 0) glp_add_cols(p, lp.num_cols());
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

LinearProgram FromGlpk(glp_prob* p) {
  LinearProgram lp;
  const int num_rows = glp_get_num_rows(p);
  const int num_cols = glp_get_num_cols(p);
  lp.SetMaximization(glp_get_obj_dir(p) == GLP_MAX);
  lp.SetObjectiveOffset(glp_get_obj_coef(p, 0));
  for (int row = 1; row <= num_rows; ++row) {
    lp.SetConstraintBounds(row - 1, BoundsOf(glp_get_row_type(p, row), glp_get_row_lb(p, row),
                                             glp_get_row_ub(p, row)));
  }
  std::vector<int> rows(num_rows + 1);
  std::vector<double> values(num_rows + 1);
  for (int col = 1; col <= num_cols; ++col) {
    const int index = lp.CreateNewVariable();
    lp.SetVariableBounds(
        index, BoundsOf(glp_get_col_type(p, col), glp_get_col_lb(p, col), glp_get_col_ub(p, col)));
    lp.SetObjectiveCoefficient(index, glp_get_obj_coef(p, col));
    const int entries = glp_get_mat_col(p, col, rows.data(), values.data());
    for (int k = 1; k <= entries; ++k) lp.SetCoefficient(rows[k] - 1, index, values[k]);
  }
  lp.CleanUp();
  return lp;
}

std::optional<LinearProgram> ReadModel(const std::string& path) {
  const std::unique_ptr<glp_tran, TranslatorDeleter> translator(glp_mpl_alloc_wksp());
  // The seed of GLPK's own command-line solver, so that models that draw random data are the
  // programs it makes of them.
  glp_mpl_init_rand(translator.get(), 1);
  if (glp_mpl_read_model(translator.get(), path.c_str(), 0) != 0 ||
      glp_mpl_generate(translator.get(), nullptr) != 0) {
    return std::nullopt;
  }
  const GlpkProblem problem(glp_create_prob());
  glp_mpl_build_prob(translator.get(), problem.get());
  return FromGlpk(problem.get());
}

std::optional<LinearProgram> ReadMps(const std::string& path) {
  const GlpkProblem problem(glp_create_prob());
  if (glp_read_mps(problem.get(), GLP_MPS_DECK, nullptr, path.c_str()) != 0) return std::nullopt;
  return FromGlpk(problem.get());
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const char* GlpkVerdictName(GlpkVerdict verdict) {
  switch (verdict) {
    case GlpkVerdict::OPTIMAL:
      return "OPTIMAL";
    case GlpkVerdict::INFEASIBLE:
      return "INFEASIBLE";
    case GlpkVerdict::UNBOUNDED:
      return "UNBOUNDED";
    case GlpkVerdict::INFEASIBLE_OR_UNBOUNDED:
      return "INFEASIBLE_OR_UNBOUNDED";
    case GlpkVerdict::OUT_OF_TIME:
      return "OUT_OF_TIME";
    case GlpkVerdict::FAILED:
      return "FAILED";
  }
  return "?";
}

GlpkAnswer SolveWithGlpk(const LinearProgram& lp) {
  const GlpkResult result = SolveWithGlpk(lp, GlpkMethod());
  return {result.verdict == GlpkVerdict::OPTIMAL, result.objective};
}

GlpkResult SolveWithGlpk(const LinearProgram& lp, const GlpkMethod& method) {
  glp_term_out(GLP_OFF);
  const GlpkProblem problem = ToGlpk(lp);
  glp_scale_prob(problem.get(), GLP_SF_AUTO);
  glp_smcp parameters;
  glp_init_smcp(&parameters);
  parameters.msg_lev = GLP_MSG_OFF;
  parameters.presolve = method.presolve ? GLP_ON : GLP_OFF;
  parameters.meth = method.dual ? GLP_DUALP : GLP_PRIMAL;
  if (method.time_limit_seconds > 0.0) {
    parameters.tm_lim = static_cast<int>(
        std::min(method.time_limit_seconds * 1000.0, static_cast<double>(INT_MAX)));
  }
  switch (glp_simplex(problem.get(), &parameters)) {
    case 0:
      break;
    case GLP_ENOPFS:
      return {GlpkVerdict::INFEASIBLE};
    case GLP_ENODFS:
      return {GlpkVerdict::INFEASIBLE_OR_UNBOUNDED};
    case GLP_ETMLIM:
      return {GlpkVerdict::OUT_OF_TIME};
    default:
      return {GlpkVerdict::FAILED};
  }
  switch (glp_get_status(problem.get())) {
    case GLP_OPT:
      return {GlpkVerdict::OPTIMAL, lp.objective_scaling_factor() * glp_get_obj_val(problem.get())};
    case GLP_NOFEAS:
      return {GlpkVerdict::INFEASIBLE};
    case GLP_UNBND:
      return {GlpkVerdict::UNBOUNDED};
    default:
      return {GlpkVerdict::FAILED};
  }
}

std::optional<LinearProgram> ReadWithGlpk(const std::string& path) {
  glp_term_out(GLP_OFF);
  if (EndsWith(path, ".mod")) return ReadModel(path);
  if (EndsWith(path, ".mps")) return ReadMps(path);
  return std::nullopt;
}

namespace {

// GLPK ends the process when one of its own checks fails, unless the hook that it calls then leaves
// for good. Its exact simplex fails one on some programs of widely spread numbers.
std::jmp_buf* glpk_failure = nullptr;

[[noreturn]] void LeaveGlpk(void* /*info*/) { std::longjmp(*glpk_failure, 1); }

// GLPK prints a failed check whatever glp_term_out() says.
int PrintNothing(void* /*info*/, const char* /*text*/) { return 1; }

// The numbers of the exact simplex live in GMP's memory, which GLPK's environment does not hold:
// while it runs, GMP's blocks are counted, so that those a failed check leaves behind can be freed.
std::unordered_set<void*>* gmp_blocks = nullptr;

void* AllocateForGmp(size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) std::abort();
  gmp_blocks->insert(block);
  return block;
}

void* ReallocateForGmp(void* block, size_t /*old_size*/, size_t size) {
  void* moved = std::realloc(block, size);
  if (moved == nullptr) std::abort();
  gmp_blocks->erase(block);
  gmp_blocks->insert(moved);
  return moved;
}

void FreeForGmp(void* block, size_t /*size*/) {
  gmp_blocks->erase(block);
  std::free(block);
}

// GLPK's simplex in exact arithmetic, on the numbers as it reads them: the basis that it ends at is
// left in the problem, where it mostly is the answer's. Where it fails one of its own checks, the
// problem is gone.
void RunGlpkExactSimplex(GlpkProblem& problem) {
  glp_prob* p = problem.get();
  // The exact simplex refuses a program without rows or columns; an empty free row and a column
  // fixed at 0 change nothing.
  if (glp_get_num_rows(p) == 0) glp_add_rows(p, 1);
  if (glp_get_num_cols(p) == 0) glp_set_col_bnds(p, glp_add_cols(p, 1), GLP_FX, 0.0, 0.0);
  glp_smcp parameters;
  glp_init_smcp(&parameters);
  parameters.msg_lev = GLP_MSG_OFF;
  parameters.tm_lim = 5000;  // Milliseconds: a small program takes far less.
  std::unordered_set<void*> blocks;
  gmp_blocks = &blocks;
  std::jmp_buf failure;
  glpk_failure = &failure;
  if (setjmp(failure) != 0) {
    // GLPK's state is spoilt: freeing its environment frees every object of it, the problem too.
    glp_error_hook(nullptr, nullptr);
    glp_term_hook(nullptr, nullptr);
    (void)problem.release();
    glp_free_env();
    mp_set_memory_functions(nullptr, nullptr, nullptr);
    for (void* block : blocks) std::free(block);
    return;
  }
  mp_set_memory_functions(AllocateForGmp, ReallocateForGmp, FreeForGmp);
  glp_error_hook(LeaveGlpk, nullptr);
  glp_term_hook(PrintNothing, nullptr);
  glp_exact(p, &parameters);
  glp_term_hook(nullptr, nullptr);
  glp_error_hook(nullptr, nullptr);
  mp_set_memory_functions(nullptr, nullptr, nullptr);
}

// GLPK holds the numbers it is given as they are; only its exact simplex reads them as fractions
// near them. The simplex below works on the numbers themselves, each double being a fraction
// exactly.
//
// A variable of the problem: a row's activity, or a column. Each row says that its activity less
// its columns' terms is 0.
struct ExactVariable {
  int kind = GLP_FR;
  mpq_class lower;
  mpq_class upper;
  mpq_class cost;  // In minimising form; 0 for a row's activity.
  int status = GLP_BS;
  std::vector<std::pair<int, mpq_class>> entries;  // Its terms in each row.
};

std::vector<ExactVariable> ExactVariablesOf(glp_prob* p) {
  const int num_rows = glp_get_num_rows(p);
  const int num_cols = glp_get_num_cols(p);
  const int sign = glp_get_obj_dir(p) == GLP_MAX ? -1 : 1;
  std::vector<ExactVariable> variables(num_rows + num_cols);
  for (int row = 1; row <= num_rows; ++row) {
    ExactVariable& variable = variables[row - 1];
    variable.kind = glp_get_row_type(p, row);
    variable.lower = glp_get_row_lb(p, row);
    variable.upper = glp_get_row_ub(p, row);
    variable.status = glp_get_row_stat(p, row);
    variable.entries.emplace_back(row - 1, 1);
  }
  std::vector<int> rows(num_rows + 1);
  std::vector<double> values(num_rows + 1);
  for (int col = 1; col <= num_cols; ++col) {
    ExactVariable& variable = variables[num_rows + col - 1];
    variable.kind = glp_get_col_type(p, col);
    variable.lower = glp_get_col_lb(p, col);
    variable.upper = glp_get_col_ub(p, col);
    variable.cost = sign * glp_get_obj_coef(p, col);
    variable.status = glp_get_col_stat(p, col);
    const int entries = glp_get_mat_col(p, col, rows.data(), values.data());
    for (int k = 1; k <= entries; ++k) variable.entries.emplace_back(rows[k] - 1, -values[k]);
  }
  return variables;
}

// Solves matrix z = rhs in place of rhs; false when the matrix is singular.
bool SolveLinearSystem(std::vector<std::vector<mpq_class>> matrix, std::vector<mpq_class>& rhs) {
  const int n = Size(rhs);
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    while (pivot < n && sgn(matrix[pivot][k]) == 0) ++pivot;
    if (pivot == n) return false;
    std::swap(matrix[k], matrix[pivot]);
    std::swap(rhs[k], rhs[pivot]);
    for (int i = 0; i < n; ++i) {
      if (i == k || sgn(matrix[i][k]) == 0) continue;
      const mpq_class factor = matrix[i][k] / matrix[k][k];
      for (int j = k; j < n; ++j) matrix[i][j] -= factor * matrix[k][j];
      rhs[i] -= factor * rhs[k];
    }
  }
  for (int k = 0; k < n; ++k) rhs[k] /= matrix[k][k];
  return true;
}

bool HasLower(int kind) { return kind == GLP_LO || kind == GLP_DB || kind == GLP_FX; }
bool HasUpper(int kind) { return kind == GLP_UP || kind == GLP_DB || kind == GLP_FX; }

// Whether the statuses make a basis: one basic variable for each row, and each nonbasic one at a
// bound that it has (or at 0, where it has none).
bool IsBasis(const std::vector<ExactVariable>& variables, int num_rows) {
  int basic = 0;
  for (const ExactVariable& variable : variables) {
    switch (variable.status) {
      case GLP_BS:
        ++basic;
        break;
      case GLP_NL:
        if (!HasLower(variable.kind)) return false;
        break;
      case GLP_NU:
        if (!HasUpper(variable.kind)) return false;
        break;
      case GLP_NS:
        if (variable.kind != GLP_FX) return false;
        break;
      case GLP_NF:
        if (variable.kind != GLP_FR) return false;
        break;
      default:
        return false;
    }
  }
  return basic == num_rows;
}

// The basis of every row's activity, each column at a bound or, without one, at 0.
void SetSlackBasis(std::vector<ExactVariable>& variables, int num_rows) {
  for (int k = 0; k < Size(variables); ++k) {
    ExactVariable& variable = variables[k];
    if (k < num_rows) {
      variable.status = GLP_BS;
    } else if (variable.kind == GLP_FX) {
      variable.status = GLP_NS;
    } else if (HasLower(variable.kind)) {
      variable.status = GLP_NL;
    } else {
      variable.status = HasUpper(variable.kind) ? GLP_NU : GLP_NF;
    }
  }
}

struct ExactOutcome {
  enum Kind { kOptimal, kInfeasible, kUnbounded, kGaveUp } kind = kGaveUp;
  mpq_class objective;  // In minimising form, without the constant, when optimal.
};

// The bounded primal simplex in exact arithmetic, from the variables' statuses where they make a
// basis and else from the rows' activities, with Bland's rule against cycling. While a basic
// variable misses a bound, the costs are those of the sum of the misses: where no nonbasic move
// lowers that sum and a miss is left, the program is infeasible, since the sum is convex. Each
// answer is so proved on the numbers themselves; GLPK's exact simplex, which reads them as nearby
// fractions, mostly leaves a basis that needs no turn.
ExactOutcome SolveExactly(std::vector<ExactVariable> variables, int num_rows) {
  if (!IsBasis(variables, num_rows)) SetSlackBasis(variables, num_rows);
  const int num_variables = Size(variables);
  std::vector<int> heads;
  for (int k = 0; k < num_variables; ++k) {
    if (variables[k].status == GLP_BS) heads.push_back(k);
  }
  const auto column = [&](int k) {
    std::vector<mpq_class> dense(num_rows);
    for (const auto& [row, a] : variables[k].entries) dense[row] = a;
    return dense;
  };
  std::vector<mpq_class> values(num_variables);
  const int max_turns = 50 * num_variables + 100;
  for (int turn = 0; turn < max_turns; ++turn) {
    std::vector<std::vector<mpq_class>> basis(num_rows, std::vector<mpq_class>(num_rows));
    std::vector<std::vector<mpq_class>> transposed = basis;
    for (int i = 0; i < num_rows; ++i) {
      for (const auto& [row, a] : variables[heads[i]].entries) {
        basis[row][i] = a;
        transposed[i][row] = a;
      }
    }
    std::vector<mpq_class> basic_values(num_rows);
    for (int k = 0; k < num_variables; ++k) {
      const ExactVariable& variable = variables[k];
      if (variable.status == GLP_BS) continue;
      values[k] = variable.status == GLP_NU   ? variable.upper
                  : variable.status == GLP_NF ? mpq_class(0)
                                              : variable.lower;
      for (const auto& [row, a] : variable.entries) basic_values[row] -= a * values[k];
    }
    if (!SolveLinearSystem(basis, basic_values)) return {};
    std::vector<mpq_class> prices(num_rows);
    bool feasible = true;
    for (int i = 0; i < num_rows; ++i) {
      const ExactVariable& variable = variables[heads[i]];
      values[heads[i]] = basic_values[i];
      if (HasLower(variable.kind) && basic_values[i] < variable.lower) prices[i] = -1;
      if (HasUpper(variable.kind) && basic_values[i] > variable.upper) prices[i] = 1;
      if (sgn(prices[i]) != 0) feasible = false;
    }
    if (feasible) {
      for (int i = 0; i < num_rows; ++i) prices[i] = variables[heads[i]].cost;
    }
    if (!SolveLinearSystem(transposed, prices)) return {};

    // The first nonbasic variable whose move within its bounds gains.
    int entering = -1;
    int direction = 0;
    for (int k = 0; k < num_variables && entering < 0; ++k) {
      const ExactVariable& variable = variables[k];
      if (variable.status == GLP_BS || variable.status == GLP_NS) continue;
      mpq_class reduced_cost = feasible ? variable.cost : mpq_class(0);
      for (const auto& [row, a] : variable.entries) reduced_cost -= a * prices[row];
      const int sign = sgn(reduced_cost);
      if (sign < 0 && variable.status != GLP_NU) direction = 1;
      if (sign > 0 && variable.status != GLP_NL) direction = -1;
      if (direction != 0) entering = k;
    }
    if (entering < 0) {
      if (!feasible) return {ExactOutcome::kInfeasible};
      mpq_class objective;
      for (int k = 0; k < num_variables; ++k) objective += variables[k].cost * values[k];
      return {ExactOutcome::kOptimal, objective};
    }

    // How far the entering variable may move before a variable reaches a bound: its own other
    // bound, a basic variable's bound that it moves towards within its bounds, or the missed bound
    // that it comes back to. Ties go to the first variable.
    std::vector<mpq_class> rates = column(entering);
    if (!SolveLinearSystem(basis, rates)) return {};
    const ExactVariable& incoming = variables[entering];
    bool limited = false;
    mpq_class step;
    int leaving = -1;  // The entering variable itself, for a move to its other bound.
    bool to_upper = false;
    const auto consider = [&](const mpq_class& limit, int variable, bool upper) {
      const int index = variable < 0 ? entering : variable;
      const int best = leaving < 0 ? entering : leaving;
      if (!limited || limit < step || (limit == step && index < best)) {
        limited = true;
        step = limit;
        leaving = variable;
        to_upper = upper;
      }
    };
    if (direction > 0 && HasUpper(incoming.kind)) {
      consider(incoming.upper - values[entering], -1, true);
    }
    if (direction < 0 && HasLower(incoming.kind)) {
      consider(values[entering] - incoming.lower, -1, false);
    }
    for (int i = 0; i < num_rows; ++i) {
      // The basic variable's change for each unit of the entering variable's move.
      const mpq_class change = -direction * rates[i];
      const int sign = sgn(change);
      if (sign == 0) continue;
      const ExactVariable& variable = variables[heads[i]];
      const mpq_class& value = basic_values[i];
      const bool below = HasLower(variable.kind) && value < variable.lower;
      const bool above = HasUpper(variable.kind) && value > variable.upper;
      if (sign > 0 && HasUpper(variable.kind) && !above && !below) {
        consider((variable.upper - value) / change, heads[i], true);
      } else if (sign > 0 && below) {
        consider((variable.lower - value) / change, heads[i], false);
      } else if (sign < 0 && HasLower(variable.kind) && !above && !below) {
        consider((variable.lower - value) / change, heads[i], false);
      } else if (sign < 0 && above) {
        consider((variable.upper - value) / change, heads[i], true);
      }
    }
    if (!limited) {
      // A sum of misses never falls for ever: only a feasible point can gain so.
      if (!feasible) return {};
      return {ExactOutcome::kUnbounded};
    }
    if (leaving < 0) {
      variables[entering].status = to_upper ? GLP_NU : GLP_NL;
      continue;
    }
    for (int& head : heads) {
      if (head == leaving) head = entering;
    }
    variables[entering].status = GLP_BS;
    variables[leaving].status = variables[leaving].kind == GLP_FX ? GLP_NS
                                : to_upper                        ? GLP_NU
                                                                  : GLP_NL;
  }
  return {};
}

// The directions that keep every bound that a point meets, each column's move at most 1: a
// direction that gains is a ray of the program where it is feasible, and where none gains, some
// prices meet the costs.
LinearProgram DirectionProgram(const LinearProgram& lp) {
  const auto cone = [](Bounds bounds, double box) {
    return Bounds{bounds.HasLower() ? 0.0 : -box, bounds.HasUpper() ? 0.0 : box};
  };
  LinearProgram directions;
  directions.CopyFrom(lp);
  directions.SetObjectiveOffset(0.0);
  for (int col = 0; col < lp.num_cols(); ++col) {
    directions.SetVariableBounds(col, cone(lp.VariableBounds(col), 1.0));
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    directions.SetConstraintBounds(row, cone(lp.ConstraintBounds(row), kInfinity));
  }
  directions.CleanUp();
  return directions;
}

// Whether no direction within the recession cone of the bounds gains.
bool ProvesNoGainingDirection(const LinearProgram& lp) {
  const GlpkProblem problem = ToGlpk(DirectionProgram(lp));
  const ExactOutcome outcome =
      SolveExactly(ExactVariablesOf(problem.get()), glp_get_num_rows(problem.get()));
  return outcome.kind == ExactOutcome::kOptimal && sgn(outcome.objective) == 0;
}

// The exact optimum in the program's own units, rounded; infinite past the largest double.
ExactAnswer OptimumOf(const LinearProgram& lp, const mpq_class& objective) {
  const mpq_class value = objective * mpq_class(lp.objective_scaling_factor());
  if (sgn(value) == 0) return {ExactAnswer::kOptimal, 0.0};
  if (abs(value) > mpq_class(std::numeric_limits<double>::max())) {
    return {ExactAnswer::kOptimal, sgn(value) * kInfinity};
  }
  // GMP rounds towards zero: the exact optimum lies within a step of the double.
  const double rounded = value.get_d();
  const double step = std::abs(std::nextafter(rounded, sgn(value) * kInfinity) - rounded);
  return {ExactAnswer::kOptimal, rounded, step};
}

}  // namespace

ExactAnswer SolveExactlyWithGlpk(const LinearProgram& lp) {
  glp_term_out(GLP_OFF);
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (lp.VariableBounds(col).lower > lp.VariableBounds(col).upper) {
      return {ExactAnswer::kInfeasible};
    }
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    if (lp.ConstraintBounds(row).lower > lp.ConstraintBounds(row).upper) {
      return {ExactAnswer::kInfeasible};
    }
  }
  GlpkProblem problem = ToGlpk(lp);
  RunGlpkExactSimplex(problem);
  // Without GLPK's basis, the exact simplex here starts from the rows' activities.
  if (problem == nullptr) problem = ToGlpk(lp);
  const ExactOutcome outcome =
      SolveExactly(ExactVariablesOf(problem.get()), glp_get_num_rows(problem.get()));
  switch (outcome.kind) {
    case ExactOutcome::kOptimal:
      return OptimumOf(lp, lp.DirectionSign() * outcome.objective + lp.objective_offset());
    case ExactOutcome::kInfeasible: {
      ExactAnswer answer = {ExactAnswer::kInfeasible};
      answer.prices_feasible = ProvesNoGainingDirection(lp);
      return answer;
    }
    case ExactOutcome::kUnbounded:
      return {ExactAnswer::kUnbounded};
    default:
      return {};
  }
}

bool GainsAlongARay(const LinearProgram& lp) {
  const auto cone_of = [](Bounds bounds) -> Bounds {
    return {bounds.HasLower() ? 0.0 : -kInfinity, bounds.HasUpper() ? 0.0 : kInfinity};
  };
  LinearProgram cone;
  cone.CopyFrom(lp);
  cone.SetObjectiveOffset(0.0);
  for (int col = 0; col < cone.num_cols(); ++col) {
    cone.SetVariableBounds(col, cone_of(lp.VariableBounds(col)));
  }
  for (int row = 0; row < cone.num_rows(); ++row) {
    cone.SetConstraintBounds(row, cone_of(lp.ConstraintBounds(row)));
  }
  return SolveExactlyWithGlpk(cone).kind == ExactAnswer::kUnbounded;
}

namespace {

// The side that a column's part of a direction takes: none where the column has two finite bounds,
// away from its one finite bound, and either where it has none.
enum class Side { kNone, kUp, kDown, kEither };

std::vector<Side> SidesOf(const LinearProgram& lp) {
  std::vector<Side> sides(lp.num_cols());
  for (int col = 0; col < lp.num_cols(); ++col) {
    const Bounds bounds = lp.VariableBounds(col);
    sides[col] = bounds.HasLower() && bounds.HasUpper() ? Side::kNone
                 : bounds.HasLower()                    ? Side::kUp
                 : bounds.HasUpper()                    ? Side::kDown
                                                        : Side::kEither;
  }
  return sides;
}

// How far a row may move along a ray, for each unit of the magnitudes of the products that it sums
// along it: the rounding of its entries and of their sum, 4 unit roundoffs for each of its entries
// and one more. Entries that cancel as decimals (0.3 - 3 x 0.1) cancel so as doubles; a row that
// needs a bounded column's part of 1e-12 a unit does not.
double RoundingOfARow(int entries) {
  return 2.0 * std::numeric_limits<double>::epsilon() * (entries + 1);
}

// How far the costs' terms along a ray may fall short of their sum without a gain: their rounding
// likewise.
double RoundingOfTheCosts(const LinearProgram& lp) {
  int costs = 0;
  for (int col = 0; col < lp.num_cols(); ++col) costs += lp.Cost(col) != 0.0;
  return RoundingOfARow(costs);
}

// What a ray's gain must pass: `per_term` times the magnitudes of the costs' terms along it, and
// `per_largest_part` times its largest part. Beyond the tolerance is either beyond it in
// proportion to the costs' terms, or beyond it a unit of the largest part (the objective's units)
// and beyond the rounding of those terms: a gain of 2e-3 a unit of a ray whose costs of 1e3 cancel
// to it is one, and so is a gain of 7e-7 of costs of that size.
struct GainRule {
  double per_term;
  double per_largest_part;
};

// The direction that gains most, as GLPK's simplex finds it, among those whose parts lie within
// [-1, 1] on their columns' sides and move each row by no more than `allowed` times the magnitudes
// of its products along it, the gain counted less what the rule asks. On the sides of each column
// fixed, the magnitudes are linear in the direction, and so is the whole. A column that may take
// either side adds no allowance to its rows, unless `either_side_allowance` counts its parts of
// both sides: more than the rows allow, which only tells the sides to search on. The rows marked
// `strict` take no allowance. Empty where no direction gains, or GLPK fails.
std::optional<std::vector<double>> GainingDirection(const LinearProgram& lp,
                                                    const std::vector<Side>& sides, double allowed,
                                                    GainRule rule, bool either_side_allowance,
                                                    const std::vector<bool>& strict) {
  // The search's own columns: a part of one side of a program's column, within [0, 1].
  struct Part {
    int col;
    double sign;
    bool with_allowance;
  };
  std::vector<Part> parts;
  for (int col = 0; col < lp.num_cols(); ++col) {
    switch (sides[col]) {
      case Side::kNone:
        break;
      case Side::kUp:
        parts.push_back({col, 1.0, true});
        break;
      case Side::kDown:
        parts.push_back({col, -1.0, true});
        break;
      case Side::kEither:
        parts.push_back({col, 1.0, either_side_allowance});
        parts.push_back({col, -1.0, either_side_allowance});
        break;
    }
  }
  if (parts.empty()) return std::nullopt;
  // Each row of the program, toward each finite bound, is a row of the search: its move less the
  // allowance at most 0 toward an upper bound, its move plus the allowance at least 0 toward a
  // lower one.
  std::vector<int> upper_row(lp.num_rows(), -1);
  std::vector<int> lower_row(lp.num_rows(), -1);
  LinearProgram search;
  search.SetMaximization(true);
  for (int row = 0; row < lp.num_rows(); ++row) {
    const Bounds bounds = lp.ConstraintBounds(row);
    if (bounds.HasUpper()) {
      upper_row[row] = search.CreateNewConstraint();
      search.SetConstraintBounds(upper_row[row], {-kInfinity, 0.0});
    }
    if (bounds.HasLower()) {
      lower_row[row] = search.CreateNewConstraint();
      search.SetConstraintBounds(lower_row[row], {0.0, kInfinity});
    }
  }
  for (const Part& part : parts) {
    const int index = search.CreateNewVariable();
    search.SetVariableBounds(index, {0.0, 1.0});
    const double cost = lp.DirectionSign() * lp.Cost(part.col);
    search.SetObjectiveCoefficient(index, -part.sign * cost - rule.per_term * std::abs(cost));
    for (const auto [row, a] : lp.Column(part.col)) {
      const double widening = part.with_allowance && !strict[row] ? allowed : 0.0;
      const double product = part.sign * a;
      if (upper_row[row] >= 0) {
        search.SetCoefficient(upper_row[row], index, product - widening * std::abs(a));
      }
      if (lower_row[row] >= 0) {
        search.SetCoefficient(lower_row[row], index, product + widening * std::abs(a));
      }
    }
  }
  // The largest part, which the gain's allowance grows with, where it asks one.
  if (rule.per_largest_part > 0.0) {
    const int largest = search.CreateNewVariable();
    search.SetVariableBounds(largest, {0.0, 1.0});
    search.SetObjectiveCoefficient(largest, -rule.per_largest_part);
    for (int k = 0; k < Size(parts); ++k) {
      const int row = search.CreateNewConstraint();
      search.SetConstraintBounds(row, {0.0, kInfinity});
      search.SetCoefficient(row, largest, 1.0);
      search.SetCoefficient(row, k, -1.0);
    }
  }
  search.CleanUp();
  glp_term_out(GLP_OFF);
  GlpkProblem problem = ToGlpk(search);
  glp_smcp parameters;
  glp_init_smcp(&parameters);
  parameters.msg_lev = GLP_MSG_OFF;
  parameters.presolve = GLP_OFF;
  // Rows of small entries allow a small move: GLPK's own tolerance of 1e-7 would pass it.
  parameters.tol_bnd = 1e-12;
  // GLPK ends the process where its scaling or its checks fail on numbers far apart (entries of
  // 1e300 beside 1e-15): such a program has no direction found here.
  std::jmp_buf failure;
  glpk_failure = &failure;
  if (setjmp(failure) != 0) {
    glp_error_hook(nullptr, nullptr);
    (void)problem.release();
    glp_free_env();
    return std::nullopt;
  }
  glp_error_hook(LeaveGlpk, nullptr);
  glp_scale_prob(problem.get(), GLP_SF_AUTO);
  const bool found = glp_simplex(problem.get(), &parameters) == 0 &&
                     glp_get_status(problem.get()) == GLP_OPT &&
                     glp_get_obj_val(problem.get()) > 0.0;
  std::vector<double> direction(lp.num_cols(), 0.0);
  // GLPK's values may lie past their bounds by its tolerance: the direction is theirs within the
  // bounds.
  for (int k = 0; found && k < Size(parts); ++k) {
    direction[parts[k].col] +=
        parts[k].sign * std::clamp(glp_get_col_prim(problem.get(), k + 1), 0.0, 1.0);
  }
  glp_error_hook(nullptr, nullptr);
  if (!found) return std::nullopt;
  return direction;
}

// Whether some direction on the columns that the given one moves, each on the side that it moves
// it, gains beyond what the rule asks while moving each row toward a bound by no more than its
// rounding (above) times the magnitudes of its products: decided by the simplex in exact arithmetic
// on the numbers as written. On those sides the magnitudes are linear in the direction, and so is
// the whole.
bool GainsOnTheColumnsOf(const LinearProgram& lp, const std::vector<double>& direction,
                         GainRule rule) {
  std::vector<int> entries(lp.num_rows(), 0);
  for (int col = 0; col < lp.num_cols(); ++col) {
    for (const auto [row, a] : lp.Column(col)) ++entries[row];
  }
  std::vector<int> cols;
  std::vector<bool> touched(lp.num_rows(), false);
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (direction[col] == 0.0 || !std::isfinite(direction[col])) continue;
    cols.push_back(col);
    for (const auto [row, a] : lp.Column(col)) touched[row] = true;
  }
  if (cols.empty()) return false;
  // The search's rows: each row that the columns meet, toward each of its finite bounds, its move
  // less its allowance at most 0 toward an upper bound, plus it at least 0 toward a lower one.
  // Its activity is the exact simplex's basic variable at first.
  std::vector<ExactVariable> variables;
  std::vector<int> upper_row(lp.num_rows(), -1);
  std::vector<int> lower_row(lp.num_rows(), -1);
  for (int row = 0; row < lp.num_rows(); ++row) {
    if (!touched[row]) continue;
    const Bounds bounds = lp.ConstraintBounds(row);
    if (bounds.HasUpper()) {
      upper_row[row] = Size(variables);
      variables.push_back({GLP_UP, 0, 0, 0, GLP_BS, {{upper_row[row], 1}}});
    }
    if (bounds.HasLower()) {
      lower_row[row] = Size(variables);
      variables.push_back({GLP_LO, 0, 0, 0, GLP_BS, {{lower_row[row], 1}}});
    }
  }
  // And a row for each part, which the largest part meets: that part less it at most 0.
  for (int k = 0; k < Size(cols); ++k) {
    variables.push_back({GLP_UP, 0, 0, 0, GLP_BS, {{Size(variables), 1}}});
  }
  const int num_rows = Size(variables);
  const mpq_class per_term(rule.per_term);
  // Minimising the loss: the costs' terms and what the rule asks beyond them.
  ExactVariable largest{GLP_DB, 0, 1, mpq_class(rule.per_largest_part), GLP_NL, {}};
  for (int k = 0; k < Size(cols); ++k) largest.entries.emplace_back(num_rows - Size(cols) + k, 1);
  variables.push_back(std::move(largest));
  for (int k = 0; k < Size(cols); ++k) {
    const int col = cols[k];
    const mpq_class sign = direction[col] > 0.0 ? 1 : -1;
    const mpq_class cost(lp.DirectionSign() * lp.Cost(col));
    ExactVariable part{GLP_DB, 0, 1, sign * cost + per_term * abs(cost), GLP_NL, {}};
    part.entries.emplace_back(num_rows - Size(cols) + k, -1);
    for (const auto [row, a] : lp.Column(col)) {
      const mpq_class entry(a);
      const mpq_class widening = mpq_class(RoundingOfARow(entries[row])) * abs(entry);
      if (upper_row[row] >= 0) part.entries.emplace_back(upper_row[row], widening - sign * entry);
      if (lower_row[row] >= 0) part.entries.emplace_back(lower_row[row], -widening - sign * entry);
    }
    variables.push_back(std::move(part));
  }
  const ExactOutcome outcome = SolveExactly(std::move(variables), num_rows);
  return outcome.kind == ExactOutcome::kOptimal && sgn(outcome.objective) < 0;
}

// The rows that the direction moves toward a bound by more than their rounding (above) times the
// magnitudes of its products, in exact arithmetic on the numbers as written.
std::vector<int> RowsBeyondTheirRounding(const LinearProgram& lp,
                                         const std::vector<double>& direction) {
  std::vector<int> entries(lp.num_rows(), 0);
  std::vector<mpq_class> moves(lp.num_rows());
  std::vector<mpq_class> magnitudes(lp.num_rows());
  for (int col = 0; col < lp.num_cols(); ++col) {
    for (const auto [row, a] : lp.Column(col)) {
      ++entries[row];
      if (direction[col] == 0.0 || !std::isfinite(direction[col])) continue;
      const mpq_class product = mpq_class(a) * mpq_class(direction[col]);
      moves[row] += product;
      magnitudes[row] += abs(product);
    }
  }
  std::vector<int> rows;
  for (int row = 0; row < lp.num_rows(); ++row) {
    const Bounds bounds = lp.ConstraintBounds(row);
    const mpq_class allowance = mpq_class(RoundingOfARow(entries[row])) * magnitudes[row];
    if ((bounds.HasUpper() && moves[row] > allowance) ||
        (bounds.HasLower() && moves[row] < -allowance)) {
      rows.push_back(row);
    }
  }
  return rows;
}

// The sides of the columns that may take either, fixed to those of the direction's parts.
std::vector<Side> SidesAlong(std::vector<Side> sides, const std::vector<double>& direction) {
  for (int col = 0; col < Size(sides); ++col) {
    if (sides[col] != Side::kEither || direction[col] == 0.0) continue;
    sides[col] = direction[col] > 0.0 ? Side::kUp : Side::kDown;
  }
  return sides;
}

}  // namespace

bool GainsAlongARayWithinTheTolerance(const LinearProgram& lp, double tolerance) {
  // Each search after the first takes the allowance off some rows more.
  constexpr int kSearchesForARay = 8;
  const std::vector<Side> sides = SidesOf(lp);
  const GainRule rules[] = {{tolerance, 0.0}, {RoundingOfTheCosts(lp), tolerance}};
  // GLPK's simplex, in doubles, finds the columns and their sides; the exact simplex decides on
  // them. The search's rows are widened far beyond their rounding, so that GLPK's own tolerances
  // leave the ray within them, and first by only a part in 1e9, so that a direction that a row's
  // real need stops (1e-7 a unit) does not take the place of the ray.
  for (const double allowed : {std::min(1e-9, tolerance / 2.0), tolerance / 2.0}) {
    for (const GainRule& rule : rules) {
      // A direction that a row stops by more than its rounding, but by less than the search's
      // allowance, may gain more than the ray and take its place: the search is made again with
      // no allowance on the rows that stop it, while that finds other rows.
      const auto gains_along = [&](const std::vector<Side>& searched) {
        std::vector<bool> strict(lp.num_rows(), false);
        for (int search = 0; search < kSearchesForARay; ++search) {
          const std::optional<std::vector<double>> direction =
              GainingDirection(lp, searched, allowed, rule, false, strict);
          if (!direction) return false;
          if (GainsOnTheColumnsOf(lp, *direction, rule)) return true;
          bool tightened = false;
          for (const int row : RowsBeyondTheirRounding(lp, *direction)) {
            tightened |= !strict[row];
            strict[row] = true;
          }
          if (!tightened) return false;
        }
        return false;
      };
      if (gains_along(sides)) return true;
      // A ray whose rows need the products of a column of either side for their rounding: the
      // side of each such column is taken from a direction found with both sides' products.
      const std::optional<std::vector<double>> seed =
          GainingDirection(lp, sides, allowed, rule, true, std::vector<bool>(lp.num_rows(), false));
      if (seed && gains_along(SidesAlong(sides, *seed))) return true;
    }
  }
  return false;
}

}  // namespace optimization::trelp
