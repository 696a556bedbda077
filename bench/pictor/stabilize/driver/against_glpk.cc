// The solver against another simplex solver, GLPK, on the camera paths that the stabiliser builds
// for bursts of 30, 300 and 1500 frames of 640 x 480, with the application's options: every program
// that the driver hands to the solver is kept, then solved again by ours, with the path solver's
// parameters, and by GLPK, with its automatic scaling and its presolver on, as ours scales and
// presolves, and its own tolerances. Both must reach the same optimum, and ours should take less
// time over all the programs of a burst.
//
// The programs are caught on their way into the solver: the link sends every call of
// MPSolver::Solve through NoteFacadeAndSolve and of LPSolver::SolveWithTimeLimit through
// RecordAndSolve (-Wl,--wrap, see CMakeLists.txt), which keeps those of the path solver's facade.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "bench/support/value_digest.h"
#include "pictor/lp/driver/lp_solver.h"
#include "pictor/lp/mp_solver.h"
#include "pictor/stabilize/driver/stabilize_images.h"
#include "pictor/stabilize/driver/stabilize_images_options.h"
#include "tests/support/lp/settings.h"
#include "tests/support/lp_glpk/glpk_program.h"
#include "tests/support/stabilize/scene.h"

namespace optimization::trelp {
namespace {

// Whether the programs of the path solver are kept, and those kept so far. The driver solves tone
// programs too, through a facade of another name.
constexpr char kPathSolverName[] = "PathSolverL1";
bool recording = false;
const MPSolver* solving = nullptr;
std::vector<LinearProgram> recorded;

}  // namespace
}  // namespace optimization::trelp

// The entries of the facade and of the solver, and what the link puts in their places. A member
// function takes its object as the first argument.
#define FACADE_SOLVE "_ZN12optimization8MPSolver5SolveERKNS_17MPSolveParametersE"
#define SOLVE_WITH_TIME_LIMIT \
  "_ZN12optimization5trelp8LPSolver18SolveWithTimeLimitERKNS0_13LinearProgramEPNS_9TimeLimitE"
optimization::MPResultStatus RealFacadeSolve(
    optimization::MPSolver* facade,
    const optimization::MPSolveParameters& parameters) asm("__real_" FACADE_SOLVE);
optimization::MPResultStatus NoteFacadeAndSolve(
    optimization::MPSolver* facade,
    const optimization::MPSolveParameters& parameters) asm("__wrap_" FACADE_SOLVE);
optimization::trelp::ProblemStatus RealSolve(
    optimization::trelp::LPSolver* solver, const optimization::trelp::LinearProgram& lp,
    optimization::TimeLimit* time_limit) asm("__real_" SOLVE_WITH_TIME_LIMIT);
optimization::trelp::ProblemStatus RecordAndSolve(
    optimization::trelp::LPSolver* solver, const optimization::trelp::LinearProgram& lp,
    optimization::TimeLimit* time_limit) asm("__wrap_" SOLVE_WITH_TIME_LIMIT);

optimization::MPResultStatus NoteFacadeAndSolve(optimization::MPSolver* facade,
                                                const optimization::MPSolveParameters& parameters) {
  optimization::trelp::solving = facade;
  const optimization::MPResultStatus status = RealFacadeSolve(facade, parameters);
  optimization::trelp::solving = nullptr;
  return status;
}

optimization::trelp::ProblemStatus RecordAndSolve(optimization::trelp::LPSolver* solver,
                                                  const optimization::trelp::LinearProgram& lp,
                                                  optimization::TimeLimit* time_limit) {
  using namespace optimization::trelp;
  if (recording && solving != nullptr && solving->name() == kPathSolverName) {
    recorded.push_back(lp);
  }
  return RealSolve(solver, lp, time_limit);
}

namespace optimization::trelp {
namespace {

const cv::Size kSize(640, 480);

// The programs of one burst through the driver, as the application stabilises it. Frames are made
// as they are added, so that a long burst does not hold them all.
std::vector<LinearProgram> CameraPathPrograms(int frames) {
  using namespace video::stabilization;
  const cv::Mat canvas = MakeCanvas(kSize + cv::Size(100, 100));
  StabilizeImagesOptions options;
  StabilizeImagesJniOptions(false, false, &options);
  StabilizeImages driver(options);
  for (int i = 0; i < frames; ++i) {
    cv::Mat rgba;
    cv::cvtColor(CutFrame(canvas, ShakyView(i), kSize), rgba, cv::COLOR_RGB2RGBA);
    driver.AddFrame(cvx::Mat::ViewOf(rgba));
  }
  recorded.clear();
  recording = true;
  int first = 0, last = 0;
  bool can_loop_close = false;
  std::vector<int> selected;
  bool closed_loop = false;
  const bool stabilized = driver.StabilizeAll(&first, &last, &can_loop_close) &&
                          driver.Stabilize({}, {}, can_loop_close, &selected, &closed_loop);
  recording = false;
  if (!stabilized || recorded.empty()) {
    std::fprintf(stderr, "The burst of %d frames was not stabilised through the path solver.\n",
                 frames);
    std::exit(1);
  }
  return std::move(recorded);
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

double GlpkOptimum(const LinearProgram& lp) {
  const GlpkAnswer answer = SolveWithGlpk(lp);
  if (!answer.optimal) Fail("GLPK found no optimum.");
  return answer.objective;
}

// The two optima agree as closely as the stabiliser checks its answers: to 1e-3 of the optimum or
// of 1. The programs leave the optimum as loose as the feasibility tolerances are.
void CheckSameOptimum(int frames, int program, double ours, double theirs) {
  if (std::abs(ours - theirs) <= 1e-3 * std::max({1.0, std::abs(ours), std::abs(theirs)})) return;
  char message[160];
  std::snprintf(message, sizeof message,
                "Program %d of the burst of %d frames: the optima differ, %.12g against %.12g.",
                program, frames, ours, theirs);
  Fail(message);
}

// The answer of each program of the bursts under the path solver's parameters and under the
// defaults: status, objective and a digest of every primal and dual value, to compare two builds
// by.
void PrintAnswers(const std::vector<int>& lengths) {
  for (const int frames : lengths) {
    const std::vector<LinearProgram> programs = CameraPathPrograms(frames);
    for (int i = 0; i < Size(programs); ++i) {
      for (const bool camera : {true, false}) {
        LPSolver solver;
        if (camera) solver.SetParameters(CameraPathSetting());
        TimeLimit time_limit;
        const ProblemStatus status = solver.SolveWithTimeLimit(programs[i], &time_limit);
        const uint64_t digest =
            bench::DigestOfValues({&solver.primal_values(), &solver.dual_values()});
        std::printf("burst of %d, program %d (%d rows), %s: %s at %.17g, values %016llx\n", frames,
                    i, programs[i].num_rows(), camera ? "camera" : "defaults",
                    ProblemStatusName(status).c_str(), solver.objective_value(),
                    static_cast<unsigned long long>(digest));
        std::fflush(stdout);
      }
    }
  }
}

void Run(const std::vector<int>& lengths) {
  for (const int frames : lengths) {
    const std::vector<LinearProgram> programs = CameraPathPrograms(frames);
    // Short solves are timed more often, as the least of many is steadier on a busy machine.
    const int runs = frames <= 30 ? 15 : frames <= 100 ? 3 : 1;
    double our_seconds = 0.0;
    double their_seconds = 0.0;
    int largest = 0;
    for (int i = 0; i < Size(programs); ++i) {
      const LinearProgram& lp = programs[i];
      largest = std::max(largest, lp.num_cols());
      double ours = 0.0;
      double theirs = 0.0;
      const double our_time = bench::Seconds([&] { ours = SolveWithOurs(lp); }, runs);
      const double their_time = bench::Seconds([&] { theirs = GlpkOptimum(lp); }, runs);
      CheckSameOptimum(frames, i, ours, theirs);
      std::printf("  program %d: %d rows, %d columns, %.4g s against %.4g s\n", i, lp.num_rows(),
                  lp.num_cols(), our_time, their_time);
      std::fflush(stdout);
      our_seconds += our_time;
      their_seconds += their_time;
    }
    std::printf("burst of %d frames: %d programs, the largest of %d columns\n", frames,
                Size(programs), largest);
    bench::PrintRatio("camera paths of a burst of " + std::to_string(frames) + " frames / GLPK's",
                      our_seconds, their_seconds, "< 1");
  }
}

}  // namespace
}  // namespace optimization::trelp

// Bursts of other lengths may be given in frames. The burst of 1500 frames takes some 25 minutes,
// most of them GLPK's on its last program, which holds every frame. With --answers first, each
// program's answer is printed instead of the times.
int main(int argc, char** argv) {
  const bool answers = argc > 1 && std::strcmp(argv[1], "--answers") == 0;
  std::vector<int> lengths = {30, 300, 1500};
  if (argc > 1 + answers) lengths.clear();
  for (int i = 1 + answers; i < argc; ++i) lengths.push_back(std::atoi(argv[i]));
  if (answers) {
    optimization::trelp::PrintAnswers(lengths);
  } else {
    optimization::trelp::Run(lengths);
  }
}
