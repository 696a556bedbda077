// How often the solver's claims are wrong, or missing, on random programs of several kinds. Each
// program is drawn from its kind and a seed, its truth found by GLPK's exact simplex (programs that
// it leaves undecided are skipped), and it is solved under the facade's defaults, under every
// setting of AllSettings() and under the camera path's; each claim is judged by WrongClaim:
//
//   right  a claim that the truth bears out
//   wrong  a claim that the truth denies
//   lost   no claim (ABNORMAL, IMPRECISE, or only a feasible point or feasible prices)
//   crash  the solves ended the process
//
// A line per kind gives the counts, and the shares of wrong and lost solves as ratios.
//
//   bench_pictor_lp_driver_claims_survey [--kind NAME[,NAME...]] [--first SEED] [--count N]
//       [--stride S] [--workers W] [--truths FOLDER] [--verdicts FILE]
//
// The seeds are first, first + stride, ..., count of them for each kind (each kind has a count of
// its own by default). The workers are processes, each taking every W-th program. --truths keeps
// each program's truth in FOLDER/<kind>.v<version>.truths, so that a later run, of another build,
// only solves.
// --verdicts writes one line per solve, sorted, with tabs between its fields:
//
//   near_multiple/17  s6  OPTIMAL  wrong  -20963  optimal -20991  <what is wrong>
//
// (the program, the setting: facade, s0 to s11 or camera, the status, the verdict, the claimed
// objective and the truth), for the two other modes:
//
//   bench_pictor_lp_driver_claims_survey --compare OLD NEW   what changed between two runs
//   bench_pictor_lp_driver_claims_survey --print ID          the program's text

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/random.h"
#include "bench/support/ratio.h"
#include "tests/support/lp/program_text.h"
#include "tests/support/lp/sample_programs.h"
#include "tests/support/lp_judge/every_solve.h"

namespace optimization::trelp {
namespace {

// The kinds of programs.

LinearProgram FuzzTableProgram(int seed) {
  base::MTRandom random("claims survey fuzz table");
  random.Reseed(seed);
  std::vector<uint8_t> bytes(8 + random.Uniform(73));
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random.Uniform(256));
  return ProgramFromBytes(bytes.data(), bytes.size());
}

// Half are planted programs of small shape, half dyadic ones whose entries spread. (A kind draws
// such choices from its seed's own random numbers: a run over every other seed must not take half
// of them alone.)
LinearProgram PlantedProgram(int seed) {
  base::MTRandom random("claims survey planted");
  random.Reseed(seed);
  const int num_rows = 3 + random.Uniform(28);
  const int num_cols = num_rows + 1 + random.Uniform(num_rows);
  if (random.Uniform(2) == 1) {
    const double spread = std::pow(10.0, 2 + random.Uniform(11));
    return MakeSpreadPlantedProgram(spread, seed, num_rows, num_cols).lp;
  }
  PlantedShape shape;
  shape.num_rows = num_rows;
  shape.num_cols = num_cols;
  shape.integers = random.Uniform(2) == 0;
  shape.scale_spread = 2.0 * random.Uniform(3);
  shape.dyadic = random.Uniform(2) == 0;
  shape.plain_solution = random.Uniform(3) == 0;
  return MakePlantedProgram(shape, seed).lp;
}

// Of 3 to 12 frames, the first seeds the fewest (the exact truths of 11 frames and more take
// minutes each); every ten seeds, and every twenty of every other seed, hold each number of frames.
LinearProgram CameraProgram(int seed) {
  return CameraPathProgram(3 + (seed + seed / 10) % 10, seed);
}

struct Kind {
  const char* name;
  LinearProgram (*make)(int seed);
  int default_count;  // For a run of about a minute on one core.
  // The version of the programs that the kind draws: a truth file of another holds other programs.
  int version;
};

const Kind kKinds[] = {
    {"small_integers", SmallRandomProgram, 2000, 1},
    {"fuzz_table", FuzzTableProgram, 2000, 1},
    {"spread", SpreadRandomProgram, 1500, 1},
    {"big", BigBoundsRandomProgram, 1500, 1},
    {"near_multiple", NearMultipleRowsProgram, 2000, 1},
    {"near_scaled", NearMultipleScaledRowsProgram, 2000, 1},
    {"planted", PlantedProgram, 200, 2},
    {"camera", CameraProgram, 6, 2},
};

const Kind* FindKind(const std::string& name) {
  for (const Kind& kind : kKinds) {
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

struct ProgramId {
  const Kind* kind;
  int seed;

  std::string Text() const { return std::string(kind->name) + "/" + std::to_string(seed); }
};

std::optional<ProgramId> ParseProgramId(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const Kind* kind = FindKind(text.substr(0, slash));
  if (kind == nullptr) return std::nullopt;
  return ProgramId{kind, std::atoi(text.c_str() + slash + 1)};
}

// Truths as text: "optimal OPTIMUM UNCERTAINTY", "infeasible PRICES_FEASIBLE", "unbounded", or
// "undecided". Numbers keep every digit.

std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.17g", value);
  return text;
}

std::string TruthText(const std::optional<Truth>& truth) {
  if (!truth) return "undecided";
  switch (truth->kind) {
    case Truth::kOptimal:
      return "optimal " + NumberText(truth->optimum) + " " + NumberText(truth->uncertainty);
    case Truth::kInfeasible:
      return std::string("infeasible ") + (truth->prices_feasible ? "1" : "0");
    default:
      return "unbounded";
  }
}

std::optional<Truth> ReadTruth(std::istream& in) {
  std::string kind;
  in >> kind;
  Truth truth = {Truth::kUnbounded};
  if (kind == "optimal") {
    std::string optimum, uncertainty;
    in >> optimum >> uncertainty;
    truth = {Truth::kOptimal, std::strtod(optimum.c_str(), nullptr),
             std::strtod(uncertainty.c_str(), nullptr)};
  } else if (kind == "infeasible") {
    int prices_feasible = 0;
    in >> prices_feasible;
    truth = {Truth::kInfeasible, 0.0, 0.0, prices_feasible != 0};
  } else if (kind != "unbounded") {
    return std::nullopt;
  }
  return truth;
}

// The short form in a verdict line.
std::string TruthSummary(const Truth& truth) {
  if (truth.kind == Truth::kOptimal) return "optimal " + NumberText(truth.optimum);
  return truth.kind == Truth::kInfeasible ? "infeasible" : "unbounded";
}

// A program's truths, as a truth file keeps them: "SEED | PROGRAM'S | WITHOUT ITS CONSTANT".
// Nothing for the program where it is undecided.
using CachedTruths = std::optional<ProgramTruths>;

std::string CachedTruthsText(int seed, const CachedTruths& truths) {
  if (!truths) return std::to_string(seed) + " | undecided | undecided";
  return std::to_string(seed) + " | " + TruthText(truths->program) + " | " +
         TruthText(truths->without_constant);
}

std::optional<std::pair<int, CachedTruths>> ParseCachedTruths(const std::string& line) {
  std::istringstream in(line);
  int seed;
  std::string bar;
  if (!(in >> seed >> bar)) return std::nullopt;
  const std::optional<Truth> program = ReadTruth(in);
  in >> bar;
  const std::optional<Truth> without_constant = ReadTruth(in);
  if (!in && !in.eof()) return std::nullopt;
  if (!program) return std::pair<int, CachedTruths>{seed, std::nullopt};
  return std::pair<int, CachedTruths>{seed, ProgramTruths{*program, without_constant}};
}

std::string TruthFile(const std::string& folder, const Kind& kind) {
  return folder + "/" + kind.name + ".v" + std::to_string(kind.version) + ".truths";
}

std::map<int, CachedTruths> ReadTruthFile(const std::string& path) {
  std::map<int, CachedTruths> truths;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (const auto parsed = ParseCachedTruths(line)) truths[parsed->first] = parsed->second;
  }
  return truths;
}

// Verdicts.

enum class Verdict { kRight, kWrong, kLost, kCrash };

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kRight:
      return "right";
    case Verdict::kWrong:
      return "wrong";
    case Verdict::kLost:
      return "lost";
    default:
      return "crash";
  }
}

// Whether the status answers the question: an optimum, or no point, or no bound.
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

std::string SettingLabel(int setting) {
  if (setting == kFacadeSetting) return "facade";
  if (setting == CameraSetting()) return "camera";
  return "s" + std::to_string(setting);
}

// One verdict line, without its end of line; tabs in a fault's text would split it.
std::string VerdictLine(const ProgramId& id, const JudgedSolve& solve, const Truth& truth) {
  const Verdict verdict = !solve.fault.empty()    ? Verdict::kWrong
                          : Answers(solve.status) ? Verdict::kRight
                                                  : Verdict::kLost;
  std::string fault = solve.fault;
  std::replace(fault.begin(), fault.end(), '\t', ' ');
  return id.Text() + "\t" + SettingLabel(solve.setting) + "\t" + ProblemStatusName(solve.status) +
         "\t" + VerdictName(verdict) + "\t" + NumberText(solve.objective) + "\t" +
         TruthSummary(truth) + "\t" + fault;
}

std::string CrashLine(const ProgramId& id) {
  return id.Text() + "\tall\tcrash\tcrash\t0\t-\tthe solves ended the process";
}

struct VerdictRecord {
  std::string id;
  std::string setting;
  std::string verdict;
  std::string line;
};

std::optional<VerdictRecord> ParseVerdictLine(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  if (fields.size() < 4) return std::nullopt;
  return VerdictRecord{fields[0], fields[1], fields[3], line};
}

// A run: the workers, and what they hand back.

struct Options {
  std::vector<const Kind*> kinds;
  int first = 0;
  int count = 0;  // 0 for each kind's own.
  int stride = 1;
  int workers = 1;
  std::string truth_folder;  // Empty for none.
  std::string verdicts;      // Empty for none.
};

// A worker writes to its own file, one record a line:
//   start ID                 before the program's solves
//   truth KIND SEED-LINE     a truth that no truth file held
//   verdict LINE             one per solve
//   done                     after them
// so that the parent tells which program a worker that died was at.
void RunWorker(const std::vector<ProgramId>& programs, size_t first, size_t step,
               const std::vector<std::map<int, CachedTruths>>& known, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "a");
  if (out == nullptr) std::_Exit(3);
  // The solver explains its retries on standard error: thousands of lines that judge nothing.
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDERR_FILENO);
  for (size_t i = first; i < programs.size(); i += step) {
    const ProgramId& id = programs[i];
    std::fprintf(out, "start %s\n", id.Text().c_str());
    std::fflush(out);
    const LinearProgram lp = id.kind->make(id.seed);
    const std::map<int, CachedTruths>& kind_truths = known[id.kind - kKinds];
    const auto cached = kind_truths.find(id.seed);
    CachedTruths truths;
    if (cached != kind_truths.end()) {
      truths = cached->second;
      if (truths) SearchRaysOf(lp, *truths);
    } else {
      truths = ExactTruths(lp);
      std::fprintf(out, "truth %s %s\n", id.kind->name, CachedTruthsText(id.seed, truths).c_str());
    }
    if (truths) {
      for (const JudgedSolve& solve : JudgeEverySolve(lp, *truths)) {
        const Truth& truth =
            solve.setting == kFacadeSetting ? *truths->without_constant : truths->program;
        std::fprintf(out, "verdict %s\n", VerdictLine(id, solve, truth).c_str());
      }
    }
    std::fprintf(out, "done\n");
    std::fflush(out);
  }
  std::fclose(out);
  std::_Exit(0);
}

struct WorkerOutput {
  std::vector<std::string> verdicts;
  std::vector<std::pair<const Kind*, std::string>> new_truths;
  std::string last_started;  // Whose solves did not all end.
};

void ReadWorkerFile(const std::string& path, WorkerOutput& output) {
  std::ifstream in(path);
  std::string line;
  output.last_started.clear();
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    const std::string tag = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (tag == "start") {
      output.last_started = rest;
    } else if (tag == "truth") {
      const size_t kind_end = rest.find(' ');
      const Kind* kind = FindKind(rest.substr(0, kind_end));
      if (kind != nullptr) output.new_truths.push_back({kind, rest.substr(kind_end + 1)});
    } else if (tag == "verdict") {
      output.verdicts.push_back(rest);
    } else if (tag == "done") {
      output.last_started.clear();
    }
  }
}

// Runs the programs on the workers. A worker that dies is restarted past the program it was at,
// which counts as a crash.
std::vector<std::string> RunAll(const std::vector<ProgramId>& programs,
                                const std::vector<std::map<int, CachedTruths>>& known,
                                int num_workers,
                                std::vector<std::pair<const Kind*, std::string>>& new_truths) {
  char folder_template[] = "/tmp/claims_survey.XXXXXX";
  const char* folder = mkdtemp(folder_template);
  if (folder == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  std::map<std::string, size_t> index_of;
  for (size_t i = 0; i < programs.size(); ++i) index_of[programs[i].Text()] = i;

  std::vector<std::string> verdicts;
  struct Running {
    int worker;
    std::string path;
  };
  std::map<pid_t, Running> running;
  const auto start = [&](int worker, size_t first) {
    const std::string path =
        std::string(folder) + "/" + std::to_string(worker) + "." + std::to_string(first);
    const pid_t pid = fork();
    if (pid == 0) RunWorker(programs, first, num_workers, known, path);
    running[pid] = {worker, path};
  };
  for (int worker = 0; worker < num_workers && worker < static_cast<int>(programs.size());
       ++worker) {
    start(worker, worker);
  }
  while (!running.empty()) {
    int status = 0;
    const pid_t pid = wait(&status);
    if (pid < 0) break;
    const auto found = running.find(pid);
    if (found == running.end()) continue;
    const Running done = found->second;
    running.erase(found);
    WorkerOutput output;
    ReadWorkerFile(done.path, output);
    std::remove(done.path.c_str());
    verdicts.insert(verdicts.end(), output.verdicts.begin(), output.verdicts.end());
    new_truths.insert(new_truths.end(), output.new_truths.begin(), output.new_truths.end());
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!clean && !output.last_started.empty()) {
      const size_t index = index_of[output.last_started];
      verdicts.push_back(CrashLine(programs[index]));
      std::fprintf(stderr, "%s ended the process\n", output.last_started.c_str());
      start(done.worker, index + num_workers);
    }
  }
  rmdir(folder);
  return verdicts;
}

// The survey's tally.

struct Tally {
  std::set<std::string> programs;
  int solves = 0;
  int right = 0;
  int wrong = 0;
  int lost = 0;
  int crashes = 0;
};

void PrintTallies(const std::vector<const Kind*>& kinds, const std::vector<std::string>& verdicts,
                  const std::map<const Kind*, int>& undecided, double seconds) {
  std::map<std::string, Tally> tallies;
  for (const std::string& line : verdicts) {
    const std::optional<VerdictRecord> record = ParseVerdictLine(line);
    if (!record) continue;
    Tally& tally = tallies[record->id.substr(0, record->id.find('/'))];
    tally.programs.insert(record->id);
    if (record->verdict == "crash") {
      ++tally.crashes;
      continue;
    }
    ++tally.solves;
    if (record->verdict == "right") ++tally.right;
    if (record->verdict == "wrong") ++tally.wrong;
    if (record->verdict == "lost") ++tally.lost;
  }
  std::printf("%-16s %9s %9s %9s %9s %9s %9s %9s\n", "kind", "programs", "undecided", "solves",
              "wrong", "lost", "right", "crashes");
  for (const Kind* kind : kinds) {
    const Tally& tally = tallies[kind->name];
    std::printf("%-16s %9zu %9d %9d %9d %9d %9d %9d\n", kind->name, tally.programs.size(),
                undecided.at(kind), tally.solves, tally.wrong, tally.lost, tally.right,
                tally.crashes);
  }
  for (const Kind* kind : kinds) {
    const Tally& tally = tallies[kind->name];
    if (tally.solves == 0) continue;
    bench::PrintRatio(std::string(kind->name) + ": wrong / solves", tally.wrong, tally.solves, "0");
    bench::PrintRatio(std::string(kind->name) + ": lost / solves", tally.lost, tally.solves);
  }
  std::printf("%.1f s\n", seconds);
}

std::vector<ProgramId> ProgramsOf(const Options& options) {
  std::vector<ProgramId> programs;
  for (const Kind* kind : options.kinds) {
    const int count = options.count > 0 ? options.count : kind->default_count;
    for (int i = 0; i < count; ++i) programs.push_back({kind, options.first + i * options.stride});
  }
  return programs;
}

int Survey(const Options& options) {
  const auto start_time = std::chrono::steady_clock::now();
  const std::vector<ProgramId> programs = ProgramsOf(options);
  std::vector<std::map<int, CachedTruths>> known(std::size(kKinds));
  if (!options.truth_folder.empty()) {
    for (const Kind* kind : options.kinds) {
      known[kind - kKinds] = ReadTruthFile(TruthFile(options.truth_folder, *kind));
    }
  }

  std::vector<std::pair<const Kind*, std::string>> new_truths;
  std::vector<std::string> verdicts = RunAll(programs, known, options.workers, new_truths);
  std::sort(verdicts.begin(), verdicts.end());

  if (!options.truth_folder.empty()) {
    for (const auto& [kind, line] : new_truths) {
      std::ofstream(TruthFile(options.truth_folder, *kind), std::ios::app) << line << "\n";
    }
  }
  // The undecided programs, by the truths known before the run and found in it.
  std::map<const Kind*, int> undecided;
  for (const Kind* kind : options.kinds) undecided[kind] = 0;
  for (const auto& [kind, line] : new_truths) {
    const auto parsed = ParseCachedTruths(line);
    if (parsed && !parsed->second) known[kind - kKinds][parsed->first] = std::nullopt;
  }
  for (const ProgramId& id : programs) {
    const std::map<int, CachedTruths>& kind_truths = known[id.kind - kKinds];
    const auto found = kind_truths.find(id.seed);
    if (found != kind_truths.end() && !found->second) ++undecided[id.kind];
  }

  if (!options.verdicts.empty()) {
    std::ofstream out(options.verdicts);
    for (const std::string& line : verdicts) out << line << "\n";
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", options.verdicts.c_str());
      return 1;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time).count();
  PrintTallies(options.kinds, verdicts, undecided, seconds);
  return 0;
}

// Comparing two runs. Both files are read once, side by side, a program at a time, so that a
// compare of millions of solves holds little more than one program's lines of each. A run writes
// its file sorted by lines, so a program's solves lie together and the programs come in one order
// in both; files of several runs must be merged in that order (LC_ALL=C sort -m) before they are
// compared.

// Whether program a comes before program b in a sorted file: its lines begin "<id>\t".
bool ProgramBefore(const std::string& a, const std::string& b) { return a + "\t" < b + "\t"; }

// One program's solves, by setting; a crash is one solve of setting "all".
struct ProgramVerdicts {
  std::string id;  // Empty past the end of the file.
  std::map<std::string, VerdictRecord> by_setting;
};

class VerdictReader {
 public:
  explicit VerdictReader(const std::string& path) : path_(path), in_(path) { ReadRecord(); }

  bool opened() const { return static_cast<bool>(opened_); }
  const std::string& path() const { return path_; }
  size_t solves() const { return solves_; }

  // The next program's solves, or an empty id at the end. False where the file is not sorted.
  bool Next(ProgramVerdicts& program) {
    program.id.clear();
    program.by_setting.clear();
    if (!next_) return true;
    program.id = next_->id;
    while (next_ && next_->id == program.id) {
      program.by_setting[next_->setting] = std::move(*next_);
      ReadRecord();
    }
    return !next_ || ProgramBefore(program.id, next_->id);
  }

 private:
  void ReadRecord() {
    next_.reset();
    std::string line;
    while (!next_ && std::getline(in_, line)) next_ = ParseVerdictLine(line);
    solves_ += next_.has_value();
  }

  std::string path_;
  std::ifstream in_;
  bool opened_ = static_cast<bool>(in_);
  std::optional<VerdictRecord> next_;
  size_t solves_ = 0;
};

// The solves that were `before` in the old run and are `after` in the new one; either may be
// several verdicts, split by '|'. The first `most` of them are kept to be shown.
struct ChangeList {
  const char* title;
  std::string before;
  std::string after;
  size_t most;
  size_t count = 0;
  std::vector<std::string> shown;

  void Add(const VerdictRecord& old_record, const VerdictRecord& new_record) {
    const auto is = [](const std::string& verdict, const std::string& choices) {
      return ("|" + choices + "|").find("|" + verdict + "|") != std::string::npos;
    };
    if (is(old_record.verdict, before) && is(new_record.verdict, after)) {
      if (shown.size() < most) shown.push_back(new_record.line);
      ++count;
    }
  }

  void Print() const {
    std::printf("%s: %zu\n", title, count);
    for (const std::string& line : shown) std::printf("  %s\n", line.c_str());
    if (count > shown.size()) std::printf("  ... and %zu more\n", count - shown.size());
  }
};

// Per kind: programs | wrong before -> after | lost before -> after | right -> lost | won.
struct KindRow {
  size_t programs = 0;
  int wrong_before = 0, wrong_after = 0, lost_before = 0, lost_after = 0;
  int right_to_lost = 0, won = 0;

  void Add(const std::string& before, const std::string& after) {
    wrong_before += before == "wrong";
    wrong_after += after == "wrong";
    lost_before += before == "lost";
    lost_after += after == "lost";
    right_to_lost += before == "right" && after == "lost";
    won += before == "lost" && after == "right";
  }
};

void PrintKindTable(const std::map<std::string, KindRow>& rows) {
  std::printf("%-16s %9s %15s %15s %13s %6s\n", "kind", "programs", "wrong", "lost", "right->lost",
              "won");
  for (const auto& [kind, row] : rows) {
    std::printf("%-16s %9zu %7d -> %-5d %7d -> %-5d %13d %6d\n", kind.c_str(), row.programs,
                row.wrong_before, row.wrong_after, row.lost_before, row.lost_after,
                row.right_to_lost, row.won);
  }
}

int Compare(const std::string& old_path, const std::string& new_path) {
  VerdictReader old_run(old_path);
  VerdictReader new_run(new_path);
  for (const VerdictReader* run : {&old_run, &new_run}) {
    if (!run->opened()) {
      std::fprintf(stderr, "cannot read %s\n", run->path().c_str());
      return 1;
    }
  }
  std::vector<ChangeList> changes = {
      {"NEW WRONG", "right|lost", "wrong", SIZE_MAX},
      {"NEW CRASH", "right|lost|wrong", "crash", SIZE_MAX},
      {"wrong -> right", "wrong", "right", 40},
      {"wrong -> lost", "wrong", "lost", 40},
      {"right -> lost", "right", "lost", 40},
      {"lost -> right (won)", "lost", "right", 40},
  };
  std::map<std::string, KindRow> rows;
  size_t common = 0;
  ProgramVerdicts old_program, new_program;
  bool sorted = old_run.Next(old_program) && new_run.Next(new_program);
  while (sorted && !old_program.id.empty() && !new_program.id.empty()) {
    if (ProgramBefore(old_program.id, new_program.id)) {
      sorted = old_run.Next(old_program);
      continue;
    }
    if (ProgramBefore(new_program.id, old_program.id)) {
      sorted = new_run.Next(new_program);
      continue;
    }
    // A program that ended the process in the new run has one line for all its settings, which
    // counts once against any of its old solves.
    const auto new_crash = new_program.by_setting.find("all");
    if (new_crash != new_program.by_setting.end() && !old_program.by_setting.count("all")) {
      for (ChangeList& list : changes) {
        list.Add(old_program.by_setting.begin()->second, new_crash->second);
      }
    }
    KindRow& row = rows[new_program.id.substr(0, new_program.id.find('/'))];
    bool shared = false;
    for (const auto& [setting, record] : new_program.by_setting) {
      const auto old_record = old_program.by_setting.find(setting);
      if (old_record == old_program.by_setting.end()) continue;
      shared = true;
      ++common;
      row.Add(old_record->second.verdict, record.verdict);
      for (ChangeList& list : changes) list.Add(old_record->second, record);
    }
    row.programs += shared;
    sorted = old_run.Next(old_program) && new_run.Next(new_program);
  }
  // The rest of either file is in no other run, but is still read for its count and order.
  while (sorted && !old_program.id.empty()) sorted = old_run.Next(old_program);
  while (sorted && !new_program.id.empty()) sorted = new_run.Next(new_program);
  if (!sorted) {
    std::fprintf(stderr, "%s and %s must both be sorted by lines (LC_ALL=C sort -m merges runs)\n",
                 old_path.c_str(), new_path.c_str());
    return 1;
  }
  std::printf("%zu solves in both runs (%zu in the old, %zu in the new)\n", common,
              old_run.solves(), new_run.solves());
  PrintKindTable(rows);
  for (const ChangeList& list : changes) list.Print();
  return 0;
}

int PrintProgram(const std::string& text) {
  const std::optional<ProgramId> id = ParseProgramId(text);
  if (!id) {
    std::fprintf(stderr, "no program %s\n", text.c_str());
    return 1;
  }
  std::printf("%s", SmallProgramText(id->Text(), 0, id->kind->make(id->seed)).c_str());
  return 0;
}

bool ParseKinds(const std::string& list, std::vector<const Kind*>& kinds) {
  std::istringstream in(list);
  std::string name;
  while (std::getline(in, name, ',')) {
    const Kind* kind = FindKind(name);
    if (kind == nullptr) return false;
    kinds.push_back(kind);
  }
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool has_value = i + 1 < argc;
    if (argument == "--kind" && has_value) {
      if (!ParseKinds(argv[++i], options.kinds)) return false;
    } else if (argument == "--first" && has_value) {
      options.first = std::atoi(argv[++i]);
    } else if (argument == "--count" && has_value) {
      options.count = std::atoi(argv[++i]);
    } else if (argument == "--stride" && has_value) {
      options.stride = std::atoi(argv[++i]);
    } else if (argument == "--workers" && has_value) {
      options.workers = std::atoi(argv[++i]);
    } else if (argument == "--truths" && has_value) {
      options.truth_folder = argv[++i];
    } else if (argument == "--verdicts" && has_value) {
      options.verdicts = argv[++i];
    } else {
      return false;
    }
  }
  if (options.kinds.empty()) {
    for (const Kind& kind : kKinds) options.kinds.push_back(&kind);
  }
  return options.first >= 0 && options.count >= 0 && options.stride >= 1 && options.workers >= 1;
}

}  // namespace
}  // namespace optimization::trelp

int main(int argc, char** argv) {
  using namespace optimization::trelp;
  if (argc == 4 && std::string(argv[1]) == "--compare") return Compare(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "--print") return PrintProgram(argv[2]);
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--kind NAME[,NAME...]] [--first SEED] [--count N] [--stride S]\n"
                 "          [--workers W] [--truths FOLDER] [--verdicts FILE]\n"
                 "       %s --compare OLD_VERDICTS NEW_VERDICTS\n"
                 "       %s --print KIND/SEED\n",
                 argv[0], argv[0], argv[0]);
    return 2;
  }
  return Survey(options);
}
