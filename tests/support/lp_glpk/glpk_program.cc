#include "tests/support/lp_glpk/glpk_program.h"

#include <glpk.h>
#include <gmp.h>

#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <unordered_set>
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

// GLPK sums the objective in doubles, where a constant beside terms that cancel is lost; here the
// products are taken wider and summed with compensation, the constant last.
double ObjectiveAt(const LinearProgram& lp, glp_prob* p) {
  long double sum = 0.0L;
  long double compensation = 0.0L;
  const auto add = [&](long double term) {
    const long double y = term - compensation;
    const long double t = sum + y;
    compensation = (t - sum) - y;
    sum = t;
  };
  for (int col = 0; col < lp.num_cols(); ++col) {
    add(static_cast<long double>(lp.Cost(col)) * glp_get_col_prim(p, col + 1));
  }
  add(lp.objective_offset());
  return static_cast<double>(sum);
}

// GLPK's exact simplex reads each number as a fraction within this share of it.
constexpr double kGlpkReadingError = 1e-9;

// Each number that GLPK reads moves the optimum by at most its error times what the answer weighs
// it with: a cost by its column's value, an entry by its row's price and column's value, a bound by
// its price. Twice that, for the products of such errors and for rounding.
double UncertaintyAt(const LinearProgram& lp, glp_prob* p) {
  long double weight = 0.0L;
  for (int col = 0; col < lp.num_cols(); ++col) {
    const long double value = std::abs(glp_get_col_prim(p, col + 1));
    weight += (std::abs(lp.Cost(col)) + std::abs(glp_get_col_dual(p, col + 1))) * value;
    for (const auto [row, a] : lp.Column(col)) {
      weight += std::abs(glp_get_row_dual(p, row + 1)) * std::abs(a) * value;
    }
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    weight += std::abs(glp_get_row_dual(p, row + 1) * glp_get_row_prim(p, row + 1));
  }
  return static_cast<double>(2.0L * kGlpkReadingError * weight);
}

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

}  // namespace

ExactAnswer SolveExactlyWithGlpk(const LinearProgram& lp) {
  glp_term_out(GLP_OFF);
  GlpkProblem problem = ToGlpk(lp);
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
    return {};
  }
  mp_set_memory_functions(AllocateForGmp, ReallocateForGmp, FreeForGmp);
  glp_error_hook(LeaveGlpk, nullptr);
  glp_term_hook(PrintNothing, nullptr);
  const int result = glp_exact(p, &parameters);
  glp_term_hook(nullptr, nullptr);
  glp_error_hook(nullptr, nullptr);
  mp_set_memory_functions(nullptr, nullptr, nullptr);
  if (result != 0) return {};
  switch (glp_get_status(p)) {
    case GLP_OPT:
      return {ExactAnswer::kOptimal, lp.objective_scaling_factor() * ObjectiveAt(lp, p),
              std::abs(lp.objective_scaling_factor()) * UncertaintyAt(lp, p)};
    case GLP_NOFEAS:
      return {ExactAnswer::kInfeasible};
    case GLP_UNBND:
      return {ExactAnswer::kUnbounded};
    default:
      return {};
  }
}

}  // namespace optimization::trelp
