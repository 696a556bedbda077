// The solver against another simplex solver, GLPK, on planted programs whose entries spread over
// up to 1e14 (tests/support/lp/sample_programs.h): both solve each program with their default
// settings, and an answer counts as solved when it is OPTIMAL within 1e-6 (relative) of the
// planted optimum. A row per spread gives the share that ours solves over GLPK's, then the time
// over GLPK's. Ours may give up on a program (ABNORMAL or IMPRECISE); a wrong claim ends the run.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/ratio.h"
#include "pictor/lp/driver/lp_solver.h"
#include "tests/support/lp/sample_programs.h"
#include "tests/support/lp_glpk/glpk_program.h"

namespace optimization::trelp {
namespace {

constexpr int kProgramsPerSpread = 40;

bool IsRight(double objective, double optimum) {
  return std::abs(objective - optimum) <= 1e-6 * std::max(1.0, std::abs(optimum));
}

void Run() {
  for (const double spread : {1.0, 1e4, 1e6, 1e8, 1e9, 1e11, 1e14}) {
    int ours_solved = 0;
    int ours_gave_up = 0;
    int theirs_solved = 0;
    double our_seconds = 0.0;
    double their_seconds = 0.0;
    for (int seed = 0; seed < kProgramsPerSpread; ++seed) {
      const PlantedProgram planted = MakeSpreadPlantedProgram(spread, seed);
      ProblemStatus status = ProblemStatus::INIT;
      double ours = 0.0;
      our_seconds += bench::Seconds(
          [&] {
            LPSolver solver;
            TimeLimit time_limit;
            status = solver.SolveWithTimeLimit(planted.lp, &time_limit);
            ours = solver.objective_value();
          },
          3);
      GlpkAnswer theirs;
      their_seconds += bench::Seconds([&] { theirs = SolveWithGlpk(planted.lp); }, 3);

      if (status == ProblemStatus::OPTIMAL && IsRight(ours, planted.optimum)) {
        ++ours_solved;
      } else if (status == ProblemStatus::ABNORMAL || status == ProblemStatus::IMPRECISE) {
        ++ours_gave_up;
      } else {
        std::fprintf(stderr, "Spread %g, seed %d: %s at %.12g where %.12g is right.\n", spread,
                     seed, ProblemStatusName(status).c_str(), ours, planted.optimum);
        std::exit(1);
      }
      if (theirs.optimal && IsRight(theirs.objective, planted.optimum)) ++theirs_solved;
    }
    char name[80];
    std::snprintf(name, sizeof name, "planted programs of spread %g: ", spread);
    std::printf("spread %g: %d programs; ours solved %d and gave up on %d, GLPK solved %d\n",
                spread, kProgramsPerSpread, ours_solved, ours_gave_up, theirs_solved);
    bench::PrintRatio(std::string(name) + "share solved / GLPK's", ours_solved, theirs_solved);
    bench::PrintRatio(std::string(name) + "time / GLPK's", our_seconds, their_seconds);
    std::fflush(stdout);
  }
}

}  // namespace
}  // namespace optimization::trelp

int main() { optimization::trelp::Run(); }
