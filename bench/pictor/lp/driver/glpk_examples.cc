// The solver on the example models that ship with GLPK's utilities (Debian's glpk-utils, installed
// through packages.txt): each MathProg model and each MPS file of its examples folder, read by
// GLPK, integer columns taken as continuous, is solved with the default parameters, with the dual
// simplex and with presolve off, and beside each by GLPK's simplex with the same choice (its
// primal or dual simplex, its presolver on or off). A line per model gives, per setting, our
// status, whether it agrees with GLPK's answer, and our time over GLPK's.
//
// An answer agrees when it is OPTIMAL within 1e-6 (relative) of GLPK's optimum, or when it says
// that the program is infeasible, or unbounded, where GLPK says so; INFEASIBLE_OR_UNBOUNDED agrees
// with either. GLPK's answer is that of its primal simplex with its presolver; where that only
// says that the program has no bounded dual, the one without its presolver tells which.
//
// Each solve may take --seconds (60 by default); one that runs out of time does not agree. Where
// GLPK's own solve is known to take minutes, the default run does not time it, and names it in a
// line; --all times it too.
//
// --setting runs one of the three alone, named as in the table's head.
//
//   bench_pictor_lp_driver_glpk_examples [--seconds S] [--all] [--setting NAME] [--folder F]
//                                        [model...]

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "pictor/lp/driver/lp_solver.h"
#include "tests/support/lp_glpk/glpk_program.h"

namespace optimization::trelp {
namespace {

constexpr char kDefaultFolder[] = "/usr/share/doc/glpk-utils/examples";
constexpr double kDefaultSecondsPerSolve = 60.0;
constexpr double kRelativeTolerance = 1e-6;
// A solve quicker than this is repeated, and the least time kept.
constexpr double kRepeatBelowSeconds = 0.1;
constexpr int kRepeats = 5;

struct Setting {
  const char* name;
  bool dual;
  bool presolve;
};

constexpr Setting kSettings[] = {
    {"default", false, true},
    {"dual", true, true},
    {"no presolve", false, false},
};
constexpr int kNumSettings = 3;

// GLPK's own solves that take minutes on this development machine (without its presolver, more
// than 5 minutes on huge and nearly 3 on numbrix): ours are judged there all the same, but
// without a time of GLPK's to divide by, unless --all asks for it.
struct SlowYardstick {
  const char* model;
  int setting;
};
constexpr SlowYardstick kSlowYardsticks[] = {
    {"huge", 2},
    {"numbrix", 2},
};

bool HasSlowYardstick(const std::string& model, int setting) {
  for (const SlowYardstick& slow : kSlowYardsticks) {
    if (model == slow.model && setting == slow.setting) return true;
  }
  return false;
}

TrelpParameters ParametersOf(const Setting& setting, double seconds) {
  TrelpParameters parameters;
  parameters.set_run_dual_simplex(setting.dual);
  parameters.set_enable_presolve(setting.presolve);
  parameters.set_time_limit_seconds(seconds);
  return parameters;
}

// The least time of a few runs of `work` where one is quick, else of the one run.
//
// The heap is trimmed first, outside the timing, so that every solve, ours or GLPK's, starts alike
// and pays for its own memory alone. glibc hands freed memory back to the system only when a later
// free joins it to the top of the heap: untrimmed, the pages that huge's solves leave (about 1 GB)
// go back inside whichever solve next frees the block that held them, 0.1 to 0.2 s charged to
// icecream's solve of 0.0001 s, and a solve finds the pages of the one before it still mapped.
template <typename Work>
double TimeOf(Work&& work) {
  malloc_trim(0);
  const double first = bench::Seconds(work, 1);
  if (first >= kRepeatBelowSeconds) return first;
  return std::min(first, bench::Seconds(work, kRepeats - 1));
}

struct OurAnswer {
  ProblemStatus status = ProblemStatus::INIT;
  double objective = 0.0;
  bool out_of_time = false;
  double seconds = 0.0;
};

OurAnswer SolveOurs(const LinearProgram& lp, const Setting& setting, double seconds) {
  OurAnswer answer;
  answer.seconds = TimeOf([&] {
    LPSolver solver;
    solver.SetParameters(ParametersOf(setting, seconds));
    TimeLimit time_limit(seconds);
    answer.status = solver.SolveWithTimeLimit(lp, &time_limit);
    answer.objective = solver.objective_value();
    answer.out_of_time = time_limit.IsOverLimit();
  });
  return answer;
}

struct TheirAnswer {
  GlpkResult result;
  double seconds = 0.0;
};

TheirAnswer SolveTheirs(const LinearProgram& lp, const GlpkMethod& method) {
  TheirAnswer answer;
  answer.seconds = TimeOf([&] { answer.result = SolveWithGlpk(lp, method); });
  return answer;
}

// GLPK's verdict on the program, told apart where its presolver leaves that open.
GlpkResult Reference(const LinearProgram& lp, const GlpkResult& with_presolve, double seconds) {
  if (with_presolve.verdict != GlpkVerdict::INFEASIBLE_OR_UNBOUNDED) return with_presolve;
  GlpkMethod method;
  method.presolve = false;
  method.time_limit_seconds = seconds;
  const GlpkResult without = SolveWithGlpk(lp, method);
  return without.verdict == GlpkVerdict::INFEASIBLE || without.verdict == GlpkVerdict::UNBOUNDED
             ? without
             : with_presolve;
}

enum class Judgement { AGREES, DIFFERS, OUT_OF_TIME, NO_REFERENCE };

bool SaysInfeasible(ProblemStatus status) {
  return status == ProblemStatus::PRIMAL_INFEASIBLE || status == ProblemStatus::DUAL_UNBOUNDED ||
         status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED;
}

bool SaysUnbounded(ProblemStatus status) {
  return status == ProblemStatus::PRIMAL_UNBOUNDED || status == ProblemStatus::DUAL_INFEASIBLE ||
         status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED;
}

Judgement Judge(const OurAnswer& ours, const GlpkResult& reference) {
  if (ours.out_of_time) return Judgement::OUT_OF_TIME;
  switch (reference.verdict) {
    case GlpkVerdict::OPTIMAL:
      return ours.status == ProblemStatus::OPTIMAL &&
                     std::abs(ours.objective - reference.objective) <=
                         kRelativeTolerance * std::max(1.0, std::abs(reference.objective))
                 ? Judgement::AGREES
                 : Judgement::DIFFERS;
    case GlpkVerdict::INFEASIBLE:
      return SaysInfeasible(ours.status) ? Judgement::AGREES : Judgement::DIFFERS;
    case GlpkVerdict::UNBOUNDED:
      return SaysUnbounded(ours.status) ? Judgement::AGREES : Judgement::DIFFERS;
    case GlpkVerdict::INFEASIBLE_OR_UNBOUNDED:
      return SaysInfeasible(ours.status) || SaysUnbounded(ours.status) ? Judgement::AGREES
                                                                       : Judgement::DIFFERS;
    default:
      return Judgement::NO_REFERENCE;
  }
}

struct Options {
  double seconds = kDefaultSecondsPerSolve;
  bool all = false;
  std::string folder = kDefaultFolder;
  std::string setting;  // Empty for all.
  std::vector<std::string> only;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--all") {
      options.all = true;
    } else if (argument == "--seconds" && i + 1 < argc) {
      options.seconds = std::atof(argv[++i]);
      if (!(options.seconds > 0.0)) return false;
    } else if (argument == "--setting" && i + 1 < argc) {
      options.setting = argv[++i];
    } else if (argument == "--folder" && i + 1 < argc) {
      options.folder = argv[++i];
    } else if (argument.rfind("--", 0) == 0) {
      return false;
    } else {
      options.only.push_back(argument);
    }
  }
  return true;
}

// The model files of the folder, by name. An MPS file beside a MathProg model of the same name
// holds the same program, and is left out.
std::vector<std::filesystem::path> ModelFiles(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::filesystem::path& path = entry.path();
    if (!entry.is_regular_file()) continue;
    if (path.extension() == ".mod") files.push_back(path);
    if (path.extension() == ".mps" &&
        !std::filesystem::exists(std::filesystem::path(path).replace_extension(".mod"))) {
      files.push_back(path);
    }
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.stem() == b.stem() ? a.extension() < b.extension() : a.stem() < b.stem();
  });
  return files;
}

const char* JudgementMark(Judgement judgement) {
  switch (judgement) {
    case Judgement::AGREES:
      return "agrees";
    case Judgement::DIFFERS:
      return "DIFFERS";
    case Judgement::OUT_OF_TIME:
      return "past limit";
    case Judgement::NO_REFERENCE:
      return "no reference";
  }
  return "?";
}

// Per setting, over the models.
struct Tally {
  int solves = 0;
  int agree = 0;
  double log_ratio_sum = 0.0;
  int ratios = 0;
  double our_seconds = 0.0;
  double their_seconds = 0.0;
};

int Run(const Options& options) {
  const std::vector<std::filesystem::path> files = ModelFiles(options.folder);
  if (files.empty()) {
    std::fprintf(stderr, "No models in %s: install glpk-utils (packages.txt).\n",
                 options.folder.c_str());
    return 1;
  }
  // Some models write files of their own into the current folder.
  std::filesystem::path scratch = std::filesystem::temp_directory_path() / "glpk_examples_XXXXXX";
  std::string scratch_name = scratch.string();
  if (mkdtemp(scratch_name.data()) == nullptr || chdir(scratch_name.c_str()) != 0) {
    std::fprintf(stderr, "Cannot make a scratch folder.\n");
    return 1;
  }

  std::printf(
      "Each solve may take %g s. Per setting: our status, the judgement against GLPK's "
      "answer, our time / GLPK's with the same method.\n",
      options.seconds);
  std::printf("%-12s %8s %8s %9s  %-18s", "model", "rows", "columns", "entries", "GLPK");
  for (const Setting& setting : kSettings) std::printf(" | %-40s", setting.name);
  std::printf("\n");

  Tally tallies[kNumSettings];
  int unread = 0;
  std::vector<std::string> left_out;
  std::vector<std::string> differing;
  for (const std::filesystem::path& file : files) {
    const std::string name = file.stem().string();
    if (!options.only.empty() &&
        std::find(options.only.begin(), options.only.end(), name) == options.only.end()) {
      continue;
    }
    const std::optional<LinearProgram> lp = ReadWithGlpk(file.string());
    if (!lp.has_value()) {
      std::printf("%-12s GLPK cannot read it\n", name.c_str());
      ++unread;
      continue;
    }
    GlpkMethod glpk_default;
    glpk_default.time_limit_seconds = options.seconds;
    const TheirAnswer default_theirs = SolveTheirs(*lp, glpk_default);
    const GlpkResult reference = Reference(*lp, default_theirs.result, options.seconds);
    std::printf("%-12s %8d %8d %9d  %-18s", name.c_str(), lp->num_rows(), lp->num_cols(),
                lp->num_entries(), GlpkVerdictName(reference.verdict));
    std::fflush(stdout);
    for (int s = 0; s < kNumSettings; ++s) {
      const Setting& setting = kSettings[s];
      if (!options.setting.empty() && options.setting != setting.name) {
        std::printf(" | %-40s", "-");
        continue;
      }
      const OurAnswer ours = SolveOurs(*lp, setting, options.seconds);
      TheirAnswer theirs = default_theirs;
      const bool measure_theirs = options.all || !HasSlowYardstick(name, s);
      if (!measure_theirs) {
        left_out.push_back(name + " (" + setting.name + ")");
        theirs.result.verdict = GlpkVerdict::OUT_OF_TIME;
      } else if (s != 0) {
        GlpkMethod method;
        method.dual = setting.dual;
        method.presolve = setting.presolve;
        method.time_limit_seconds = options.seconds;
        theirs = SolveTheirs(*lp, method);
      }
      const Judgement judgement = Judge(ours, reference);
      Tally& tally = tallies[s];
      ++tally.solves;
      if (judgement == Judgement::AGREES) ++tally.agree;
      if (judgement == Judgement::DIFFERS) {
        differing.push_back(name + " (" + setting.name + "): " + ProblemStatusName(ours.status));
      }
      char ratio[32] = "-";
      const bool both_finished =
          !ours.out_of_time && theirs.result.verdict != GlpkVerdict::OUT_OF_TIME;
      if (both_finished && theirs.seconds > 0.0 && ours.seconds > 0.0) {
        std::snprintf(ratio, sizeof ratio, "%.2f", ours.seconds / theirs.seconds);
        tally.log_ratio_sum += std::log(ours.seconds / theirs.seconds);
        ++tally.ratios;
        tally.our_seconds += ours.seconds;
        tally.their_seconds += theirs.seconds;
      }
      char cell[80];
      std::snprintf(cell, sizeof cell, "%s %s %s (%.3g s)", ProblemStatusName(ours.status).c_str(),
                    JudgementMark(judgement), ratio, ours.seconds);
      std::printf(" | %-40s", cell);
      std::fflush(stdout);
    }
    std::printf("\n");
  }

  std::filesystem::remove_all(scratch_name);
  int solves = 0;
  int agree = 0;
  for (int s = 0; s < kNumSettings; ++s) {
    const Tally& tally = tallies[s];
    if (tally.solves == 0) continue;
    solves += tally.solves;
    agree += tally.agree;
    const std::string prefix = std::string("GLPK's examples, ") + kSettings[s].name + ": ";
    std::printf("%s%d of %d solves agree\n", prefix.c_str(), tally.agree, tally.solves);
    if (tally.ratios > 0) {
      std::printf("%-60s %9.2f  (over %d models)\n",
                  (prefix + "time / GLPK's, geometric mean").c_str(),
                  std::exp(tally.log_ratio_sum / tally.ratios), tally.ratios);
      bench::PrintRatio(prefix + "total time / GLPK's", tally.our_seconds, tally.their_seconds);
    }
  }
  std::printf("All settings: %d of %d solves agree within %g s each", agree, solves,
              options.seconds);
  if (unread > 0) std::printf("; GLPK could not read %d files", unread);
  std::printf("\n");
  for (const std::string& solve : differing) std::printf("Differs: %s\n", solve.c_str());
  if (!left_out.empty()) {
    std::printf("GLPK's time is left out of this run where it takes minutes (--all measures it):");
    for (const std::string& solve : left_out) std::printf(" %s", solve.c_str());
    std::printf("\n");
  }
  return 0;
}

}  // namespace
}  // namespace optimization::trelp

int main(int argc, char** argv) {
  optimization::trelp::Options options;
  if (!optimization::trelp::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--seconds S] [--all] [--setting NAME] [--folder F] [model...]\n",
                 argv[0]);
    return 2;
  }
  return optimization::trelp::Run(options);
}
