// How often the solver answers, and answers right, on programs of ordinary decimal data
// (tests/support/lp/decimal_programs.h) beside GLPK's primal and dual simplex, each kind of the
// generator's in turn: optimal; infeasible by a combination of rows that asks 1e-6 to 1e-1 more
// than their bounds allow; unbounded along a ray that gains 1e-4 to 1; infeasible so by a positive
// combination of rows that share columns, without multiples. Each program's truth on its
// doubles is found by the simplex in exact arithmetic (programs that it leaves undecided are
// skipped), and, where the doubles are infeasible, that of the program widened by the solve's
// tolerance
// (`solution_check_tolerance`) too. A solve under the facade's defaults, each setting of
// AllSettings() and the camera path's is
//
//   answered     it says OPTIMAL, infeasible or unbounded
//   wrong        its claim is false beyond the tolerance: WrongClaim judges it on the doubles, a
//                point within the tolerance of every row and bound taken for one that meets them
//   false alarm  it says infeasible, true of the doubles, where the program widened by the
//                tolerance has an optimum (or, for a point without a ray, a point)
//   right        answered, neither wrong nor a false alarm
//
// GLPK's answers are judged alike, without a point: an optimum where the doubles have none, but the
// widened program has one, counts as right. A line per solve gives the shares of the programs
// judged; a line per kind the counts under the defaults and GLPK's primal simplex.
//
//   bench_pictor_lp_driver_decimal_programs [--count N] [--first SEED] [--kind K] [--workers W]
//       [--verbose]
//   bench_pictor_lp_driver_decimal_programs --solve SEED SETTING
//   bench_pictor_lp_driver_decimal_programs --print SEED
//   bench_pictor_lp_driver_decimal_programs --truth SEED|FILE
//   bench_pictor_lp_driver_decimal_programs --solve-file FILE SETTING
//   bench_pictor_lp_driver_decimal_programs --camera FRAMES [FIRST]
//
// Programs first .. first + count - 1 (100 of each kind by default), the kind by the seed modulo
// the count of kinds; seeds from 1000 on are held back from tuning. --verbose
// prints each solve that is not right. --solve solves one program under one setting (an index of
// AllSettings(), -1 for the driver's defaults) with the solver's log shown; --print writes the
// program out, --truth gives its truth on the doubles (of a seed, or of a free MPS file), and
// whether a ray within the tolerance gains beyond it, and where the doubles have no point, the
// truth of the program widened by the tolerance too;
// --solve-file solves the programs of a file in the short form of tests/support/lp/program_text.h,
// or a free MPS file; --camera gives the answers to the camera path's programs of FIRST (3) to
// FRAMES frames (status, objective and a digest of every primal and dual value), to compare two
// builds by.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "bench/support/value_digest.h"
#include "pictor/lp/driver/lp_solver.h"
#include "tests/support/lp/decimal_programs.h"
#include "tests/support/lp/program_text.h"
#include "tests/support/lp/sample_programs.h"
#include "tests/support/lp/settings.h"
#include "tests/support/lp_glpk/glpk_program.h"
#include "tests/support/lp_judge/every_solve.h"

namespace optimization::trelp {
namespace {

constexpr int kGlpkPrimal = 100;
constexpr int kGlpkDual = 101;
constexpr const char* kKindNames[kNumDecimalKinds] = {
    "optimal", "infeasible", "unbounded", "infeasible by a positive combination",
    "unbounded along a ray that cancels in decimal"};

DecimalProgram::Kind KindOf(int seed) {
  return static_cast<DecimalProgram::Kind>(seed % kNumDecimalKinds);
}

enum Verdict : char { kUnanswered = 'U', kRight = 'R', kWrong = 'W', kFalseAlarm = 'F' };

bool Answers(ProblemStatus status) {
  switch (status) {
    case ProblemStatus::OPTIMAL:
    case ProblemStatus::PRIMAL_INFEASIBLE:
    case ProblemStatus::DUAL_UNBOUNDED:
    case ProblemStatus::PRIMAL_UNBOUNDED:
    case ProblemStatus::DUAL_INFEASIBLE:
    case ProblemStatus::INFEASIBLE_OR_UNBOUNDED:
      return true;
    default:
      return false;
  }
}

bool SaysNoPoint(ProblemStatus status) {
  return status == ProblemStatus::PRIMAL_INFEASIBLE || status == ProblemStatus::DUAL_UNBOUNDED;
}

bool SaysNoOptimum(ProblemStatus status) {
  return SaysNoPoint(status) || status == ProblemStatus::DUAL_INFEASIBLE ||
         status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED;
}

// The truths of one program: of its doubles, and of the program widened by each tolerance, where
// the doubles are infeasible.
class Truths {
 public:
  Truths(const LinearProgram& lp, Truth truth) : lp_(lp), truth_(truth) {}

  const Truth& doubles() const { return truth_; }

  // Nothing where undecided.
  const std::optional<Truth>& Widened(double tolerance) {
    auto found = widened_.find(tolerance);
    if (found == widened_.end()) {
      found = widened_.emplace(tolerance, ExactTruth(WidenedByTolerance(lp_, tolerance))).first;
    }
    return found->second;
  }

 private:
  const LinearProgram& lp_;
  const Truth truth_;
  std::map<double, std::optional<Truth>> widened_;
};

Verdict Judge(ProblemStatus status, const std::string& fault, double tolerance, Truths& truths) {
  if (!Answers(status)) return kUnanswered;
  if (!fault.empty()) return kWrong;
  if (truths.doubles().kind != Truth::kInfeasible || !SaysNoOptimum(status)) return kRight;
  const std::optional<Truth>& widened = truths.Widened(tolerance);
  if (!widened) return kRight;
  if (widened->kind == Truth::kOptimal) return kFalseAlarm;
  if (widened->kind == Truth::kUnbounded && SaysNoPoint(status)) return kFalseAlarm;
  return kRight;
}

// An optimum claimed where the doubles have none is judged by the widened program: right where it
// has an optimum, or gains only by rounding; a program built round an optimum must not be called
// optimal at a value worse than the point it was built round by more than the solve's allowance,
// twice its `tolerance` (the camera path's setting allows 1e-3).
std::string OptimumFaultWithoutPoint(ProblemStatus status, double objective,
                                     const DecimalProgram& program, double tolerance) {
  if (status != ProblemStatus::OPTIMAL || program.kind != DecimalProgram::kOptimal) return "";
  const double planted = program.measure;
  const double worse_by = program.lp.DirectionSign() * (objective - planted);
  if (worse_by <= 2.0 * tolerance * std::max(1.0, std::abs(planted))) return "";
  return "OPTIMAL at " + std::to_string(objective) + " where the program was built round " +
         std::to_string(planted);
}

Verdict JudgeGlpk(const GlpkResult& result, const DecimalProgram& program, Truths& truths,
                  std::string& fault) {
  ProblemStatus status = ProblemStatus::ABNORMAL;
  switch (result.verdict) {
    case GlpkVerdict::OPTIMAL:
      status = ProblemStatus::OPTIMAL;
      break;
    case GlpkVerdict::INFEASIBLE:
      status = ProblemStatus::PRIMAL_INFEASIBLE;
      break;
    case GlpkVerdict::UNBOUNDED:
      status = ProblemStatus::PRIMAL_UNBOUNDED;
      break;
    case GlpkVerdict::INFEASIBLE_OR_UNBOUNDED:
      status = ProblemStatus::INFEASIBLE_OR_UNBOUNDED;
      break;
    default:
      return kUnanswered;
  }
  const Truth& truth = truths.doubles();
  if (status == ProblemStatus::OPTIMAL && truth.kind != Truth::kOptimal) {
    fault = OptimumFaultWithoutPoint(status, result.objective, program, kOptimumTolerance);
    if (!fault.empty()) return kWrong;
    // Without its point: right where the widened program has an optimum, or where a program built
    // round an optimum gains only by rounding.
    if (truth.kind == Truth::kUnbounded && program.kind == DecimalProgram::kOptimal) return kRight;
    const std::optional<Truth> widened = truth.kind == Truth::kInfeasible
                                             ? truths.Widened(kOptimumTolerance)
                                             : std::optional<Truth>(truth);
    if (!widened || widened->kind == Truth::kOptimal ||
        (widened->kind == Truth::kUnbounded && program.kind == DecimalProgram::kOptimal)) {
      return kRight;
    }
    fault = "OPTIMAL on a program that has no optimum within the tolerance";
    return kWrong;
  }
  fault = WrongClaim(program.lp, {status, result.objective}, truth);
  return Judge(status, fault, kOptimumTolerance, truths);
}

double ProcessorSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + 1e-9 * now.tv_nsec;
}

// One record a line: "PROGRAM KIND SETTING VERDICT STATUS SECONDS", or "PROGRAM KIND skipped".
void RunWorker(int first, int count, int only_kind, int worker, int workers, bool verbose,
               const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) std::_Exit(3);
  // The solver explains its retries on standard error.
  const int saved = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDERR_FILENO);
  std::FILE* report = saved >= 0 ? fdopen(saved, "w") : stdout;
  for (int seed = first + worker; seed < first + count; seed += workers) {
    const DecimalProgram::Kind kind = KindOf(seed);
    if (only_kind >= 0 && kind != only_kind) continue;
    const DecimalProgram program = MakeDecimalProgram(kind, seed);
    const LinearProgram& lp = program.lp;
    if (verbose) {
      const double worst = [&] {
        for (double tolerance = 1e-16; tolerance < 1; tolerance *= 10) {
          if (MeetsRowsAndBounds(lp, program.point, tolerance)) return tolerance;
        }
        return 1.0;
      }();
      std::fprintf(report, "program %d: planted point meets rows within %g\n", seed, worst);
    }
    const std::optional<Truth> truth = ExactTruth(lp);
    if (!truth) {
      std::fprintf(out, "%d %d skipped\n", seed, kind);
      continue;
    }
    Truths truths(lp, *truth);
    const auto record = [&](int setting, Verdict verdict, ProblemStatus status,
                            const std::string& fault, double seconds) {
      std::fprintf(out, "%d %d %d %c %s %.6f\n", seed, kind, setting, verdict,
                   ProblemStatusName(status).c_str(), seconds);
      if (verbose && verdict != kRight) {
        std::fprintf(report,
                     "program %d (%s, %d rows, measure %g, truth %d): setting %d: %c %s %s\n", seed,
                     kKindNames[kind], lp.num_rows(), program.measure, truth->kind, setting,
                     verdict, ProblemStatusName(status).c_str(), fault.c_str());
        std::fflush(report);
      }
    };
    const ProgramTruths both = {*truth, truth};
    for (JudgedSolve& solve : JudgeEverySolve(lp, both)) {
      const double tolerance = solve.setting == CameraSetting()
                                   ? CameraPathSetting().solution_check_tolerance()
                                   : kOptimumTolerance;
      if (truth->kind != Truth::kOptimal) {
        // A program built round an optimum that gains only by rounding has that optimum.
        if (truth->kind == Truth::kUnbounded && kind == DecimalProgram::kOptimal &&
            solve.status == ProblemStatus::OPTIMAL) {
          solve.fault = "";
        }
        if (solve.fault.empty()) {
          solve.fault = OptimumFaultWithoutPoint(solve.status, solve.objective, program, tolerance);
        }
      }
      record(solve.setting, Judge(solve.status, solve.fault, tolerance, truths), solve.status,
             solve.fault, solve.seconds);
    }
    for (const bool dual : {false, true}) {
      const double start = ProcessorSeconds();
      const GlpkResult result = SolveWithGlpk(lp, {dual, true, 60.0});
      const double seconds = ProcessorSeconds() - start;
      std::string fault;
      const Verdict verdict = JudgeGlpk(result, program, truths, fault);
      record(dual ? kGlpkDual : kGlpkPrimal, verdict, ProblemStatus::ABNORMAL, fault, seconds);
    }
    std::fflush(out);
  }
  std::fclose(out);
  std::_Exit(0);
}

std::string SolveName(int setting) {
  if (setting == kGlpkPrimal) return "GLPK's primal simplex";
  if (setting == kGlpkDual) return "GLPK's dual simplex";
  return SettingName(setting);
}

struct Counts {
  int answered = 0, right = 0, wrong = 0, false_alarms = 0;
  std::vector<double> seconds;
  void Add(char verdict, double solve_seconds) {
    answered += verdict != kUnanswered;
    right += verdict == kRight;
    wrong += verdict == kWrong;
    false_alarms += verdict == kFalseAlarm;
    seconds.push_back(solve_seconds);
  }
  // The share of solves that took no more than this, of processor time.
  double Percentile(double share) const {
    if (seconds.empty()) return 0.0;
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min<size_t>(sorted.size() - 1, size_t(share * sorted.size()))];
  }
  int OverASecond() const {
    return int(std::count_if(seconds.begin(), seconds.end(), [](double s) { return s > 1.0; }));
  }
};

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsMpsFile(const std::string& path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".mps") == 0;
}

LinearProgram ReadMpsFile(const std::string& path) { return ReadFreeMps(FileText(path)); }

// Gives the solver the parameters of a setting by its number: -1 keeps the driver's defaults, the
// last is the camera path's. A number that names no setting is refused with a message.
bool UseSetting(int setting, LPSolver* solver) {
  if (setting < kFacadeSetting || setting > CameraSetting()) {
    std::fprintf(stderr, "no setting %d: the settings are %d (the driver's defaults) to %d\n",
                 setting, kFacadeSetting, CameraSetting());
    return false;
  }
  if (setting == CameraSetting()) {
    solver->SetParameters(CameraPathSetting());
  } else if (setting >= 0) {
    solver->SetParameters(AllSettings()[setting].parameters);
  }
  return true;
}

// The programs of a file in the form that ReadSmallPrograms() reads, or the one program of a free
// MPS file (a name ending in ".mps"), instead of a generated one.
int SolveFile(const std::string& path, int setting) {
  std::vector<SmallProgram> programs;
  if (IsMpsFile(path)) {
    programs.push_back({path, setting, ReadMpsFile(path)});
  } else {
    programs = ReadSmallPrograms(FileText(path));
  }
  for (const SmallProgram& program : programs) {
    LPSolver solver;
    if (!UseSetting(setting, &solver)) return 2;
    TimeLimit time_limit;
    const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
    std::printf("%s: %s at %.17g\n", program.name.c_str(), ProblemStatusName(status).c_str(),
                solver.objective_value());
  }
  return 0;
}

int SolveOne(int seed, int setting) {
  const DecimalProgram::Kind kind = KindOf(seed);
  const DecimalProgram program = MakeDecimalProgram(kind, seed);
  LPSolver solver;
  if (!UseSetting(setting, &solver)) return 2;
  TimeLimit time_limit;
  const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
  std::printf("program %d (%s, %d rows, %d columns, measure %g): %s at %.17g\n", seed,
              kKindNames[kind], program.lp.num_rows(), program.lp.num_cols(), program.measure,
              ProblemStatusName(status).c_str(), solver.objective_value());
  return 0;
}

int Main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--print") == 0) {
    const int seed = std::atoi(argv[2]);
    const DecimalProgram program = MakeDecimalProgram(KindOf(seed), seed);
    std::printf("%s", SmallProgramText(std::to_string(seed), 0, program.lp).c_str());
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--truth") == 0) {
    const std::string name = argv[2];
    const int seed = std::atoi(argv[2]);
    const LinearProgram lp =
        IsMpsFile(name) ? ReadMpsFile(name) : MakeDecimalProgram(KindOf(seed), seed).lp;
    const std::optional<Truth> truth = ExactTruth(lp);
    const char* const names[] = {"optimal", "infeasible", "unbounded"};
    std::printf("%s %.17g", truth ? names[truth->kind] : "undecided", truth ? truth->optimum : 0.0);
    if (truth && truth->gains_along_a_ray_within) {
      std::printf(", %s ray within the tolerance",
                  truth->gains_along_a_ray_within(kOptimumTolerance) ? "a" : "no");
    }
    std::printf("\n");
    // Such a program has an answer within the tolerance where its widened rows have a point.
    if (truth && truth->kind == Truth::kInfeasible) {
      const std::optional<Truth> widened = ExactTruth(WidenedByTolerance(lp, kOptimumTolerance));
      std::printf("widened by the tolerance: %s %.17g\n",
                  widened ? names[widened->kind] : "undecided", widened ? widened->optimum : 0.0);
    }
    return 0;
  }
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--camera") == 0) {
    // The camera path's programs of FIRST (3) to N frames, five seeds each, under the camera
    // path's setting and the defaults: their answers, to compare two builds by.
    for (int frames = argc == 4 ? std::atoi(argv[3]) : 3; frames <= std::atoi(argv[2]); ++frames) {
      for (int seed = 0; seed < 5; ++seed) {
        const LinearProgram lp = CameraPathProgram(frames, seed);
        for (const bool camera : {true, false}) {
          LPSolver solver;
          if (camera) solver.SetParameters(CameraPathSetting());
          TimeLimit time_limit;
          const ProblemStatus status = solver.SolveWithTimeLimit(lp, &time_limit);
          const uint64_t digest =
              bench::DigestOfValues({&solver.primal_values(), &solver.dual_values()});
          std::printf("%d frames, seed %d, %s: %s at %.17g, values %016llx\n", frames, seed,
                      camera ? "camera" : "defaults", ProblemStatusName(status).c_str(),
                      solver.objective_value(), static_cast<unsigned long long>(digest));
        }
      }
    }
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--solve-file") == 0) {
    return SolveFile(argv[2], std::atoi(argv[3]));
  }
  if (argc == 4 && std::strcmp(argv[1], "--solve") == 0) {
    return SolveOne(std::atoi(argv[2]), std::atoi(argv[3]));
  }
  int first = 0;
  int count = 100 * kNumDecimalKinds;
  int workers = 1;
  int only_kind = -1;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--verbose") {
      verbose = true;
    } else if (i + 1 < argc && flag == "--count") {
      count = std::atoi(argv[++i]);
    } else if (i + 1 < argc && flag == "--first") {
      first = std::atoi(argv[++i]);
    } else if (i + 1 < argc && flag == "--workers") {
      workers = std::max(1, std::atoi(argv[++i]));
    } else if (i + 1 < argc && flag == "--kind") {
      only_kind = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--count N] [--first SEED] [--kind K] [--workers W] [--verbose]\n",
                   argv[0]);
      return 2;
    }
  }
  std::fflush(stdout);
  std::vector<std::string> paths;
  for (int worker = 0; worker < workers; ++worker) {
    paths.push_back("/tmp/decimal_programs." + std::to_string(getpid()) + "." +
                    std::to_string(worker));
    if (fork() == 0) RunWorker(first, count, only_kind, worker, workers, verbose, paths.back());
  }
  bool failed = false;
  for (int worker = 0; worker < workers; ++worker) {
    int status = 0;
    wait(&status);
    failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  std::map<int, Counts> totals;
  std::map<int, std::map<int, Counts>> by_kind;  // Setting, then kind.
  int judged = 0;
  int skipped = 0;
  std::vector<int> judged_of_kind(kNumDecimalKinds, 0);
  for (const std::string& path : paths) {
    std::ifstream in(path);
    std::string line;
    int last_seed = -1;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      int seed, kind;
      std::string setting_text;
      fields >> seed >> kind >> setting_text;
      if (setting_text == "skipped") {
        ++skipped;
        continue;
      }
      if (seed != last_seed) {
        ++judged;
        ++judged_of_kind[kind];
        last_seed = seed;
      }
      char verdict;
      std::string status_name;
      double seconds = 0.0;
      fields >> verdict >> status_name >> seconds;
      const int setting = std::atoi(setting_text.c_str());
      totals[setting].Add(verdict, seconds);
      by_kind[setting][kind].Add(verdict, seconds);
    }
    std::remove(path.c_str());
  }
  if (failed) std::printf("a worker ended abnormally: its programs are missing\n");
  std::printf("%d programs of decimal data: %d judged (", count, judged);
  for (int kind = 0; kind < kNumDecimalKinds; ++kind) {
    std::printf("%s%d %s", kind == 0 ? "" : ", ", judged_of_kind[kind], kKindNames[kind]);
  }
  std::printf("), %d left undecided by the exact simplex\n", skipped);
  std::printf("%-52s %9s %9s %9s %12s %9s %9s %9s %7s\n", "solve", "answered", "right", "wrong",
              "false alarms", "median s", "90% s", "most s", "> 1 s");
  for (const auto& [setting, counts] : totals) {
    std::printf("%-52s %9.3f %9.3f %9.3f %12d %9.4f %9.4f %9.3f %7d\n", SolveName(setting).c_str(),
                double(counts.answered) / judged, double(counts.right) / judged,
                double(counts.wrong) / judged, counts.false_alarms, counts.Percentile(0.5),
                counts.Percentile(0.9), counts.Percentile(1.0), counts.OverASecond());
  }
  for (const int setting : {kFacadeSetting, 0, 7, kGlpkPrimal, kGlpkDual}) {
    std::printf("%s, answered / right / wrong / false alarms of each kind:",
                SolveName(setting).c_str());
    for (int kind = 0; kind < kNumDecimalKinds; ++kind) {
      const Counts& c = by_kind[setting][kind];
      std::printf("  %s %d / %d / %d / %d of %d", kKindNames[kind], c.answered, c.right, c.wrong,
                  c.false_alarms, judged_of_kind[kind]);
    }
    std::printf("\n");
  }
  const Counts& ours = totals[kFacadeSetting];
  const Counts& theirs = totals[kGlpkPrimal];
  bench::PrintRatio("decimal programs: share answered under the defaults / GLPK's", ours.answered,
                    theirs.answered);
  bench::PrintRatio("decimal programs: share answered right under the defaults / GLPK's",
                    ours.right, theirs.right);
  int most_wrong = 0;
  for (const auto& [setting, counts] : totals) {
    if (setting < kGlpkPrimal) most_wrong = std::max(most_wrong, counts.wrong);
  }
  bench::PrintRatio("decimal programs: most wrong solves of a setting / programs", most_wrong,
                    judged);
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace optimization::trelp

int main(int argc, char** argv) { return optimization::trelp::Main(argc, argv); }
