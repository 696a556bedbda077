#include "vocalis/textnorm/base/grm_algorithm.h"

#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/split.h"
#include "vocalis/framework/threads/mutex.h"
#include "vocalis/fst/algorithms/compose/compose.h"
#include "vocalis/fst/algorithms/optimize/rm_epsilon.h"
#include "vocalis/fst/algorithms/search/shortest_path.h"
#include "vocalis/fst/iterators.h"
#include "vocalis/fst/project.h"
#include "vocalis/textnorm/base/diagnostics_log.h"
#include "vocalis/textnorm/base/lookahead_rules.h"

namespace speech::tts {
namespace {

using nlp_fst::StdArc;
using nlp_fst::StdFst;
using nlp_fst::StdVectorFst;

constexpr char kNotProduced[] = "<not produced>";

struct PathListing {
  sarno::Mutex mutex;
  std::string input_paths_components;
  std::string output_paths_components;
};

PathListing& Listing() {
  static PathListing* listing = new PathListing;
  return *listing;
}

std::unordered_set<std::string> SplitComponents(const std::string& text) {
  const std::vector<std::string> names = base::Split(text, base::ByChar{','}, base::kSkipEmpty);
  return {names.begin(), names.end()};
}

// Collects the strings of every path by depth-first search. The transducers listed here are the
// acyclic results of rules applied to texts.
void CollectPaths(const StdFst& fst, nlp_fst::StateId state, PathSide side, std::string* prefix,
                  std::set<std::string>* paths) {
  if (fst.Final(state) != nlp_fst::TropicalWeight::Zero()) paths->insert(*prefix);
  for (const StdArc& arc : nlp_fst::Arcs(fst, state)) {
    const nlp_fst::Label label = side == PathSide::kInput ? arc.ilabel : arc.olabel;
    if (label != 0) prefix->push_back(static_cast<char>(label));
    CollectPaths(fst, arc.nextstate, side, prefix, paths);
    if (label != 0) prefix->pop_back();
  }
}

}  // namespace

void SetPathListingComponents(const std::string& input_paths_components,
                              const std::string& output_paths_components) {
  PathListing& listing = Listing();
  sarno::MutexLock lock(&listing.mutex);
  listing.input_paths_components = input_paths_components;
  listing.output_paths_components = output_paths_components;
}

GrmCore::GrmCore(std::string component) : component_(std::move(component)) {
  PathListing& listing = Listing();
  sarno::MutexLock lock(&listing.mutex);
  input_path_components_ = SplitComponents(listing.input_paths_components);
  output_path_components_ = SplitComponents(listing.output_paths_components);
}

// A step set up without a required rule may have no manager (its Init still succeeds); every rule
// operation then answers false, as for a missing rule, instead of reaching through a null manager.
bool GrmCore::HasRule(const std::string& name) const {
  return manager_ != nullptr && manager_->GetFst(name) != nullptr;
}

bool GrmCore::RewriteString(const std::string& rule, const std::string& input, std::string* output,
                            TextnormDiagnostics* record) const {
  const bool accepted = manager_ != nullptr && manager_->Rewrite(rule, input, output);
  if (record != nullptr) {
    Record(rule, input, accepted ? *output : "", accepted, {}, {}, record);
  }
  return accepted;
}

bool GrmCore::RewriteFst(const std::string& rule, const StdFst& input, const std::string& parens,
                         StdVectorFst* output, TextnormDiagnostics* record) const {
  const bool accepted = manager_ != nullptr && manager_->Rewrite(rule, input, output, parens) &&
                        output->Start() != nlp_fst::kNoStateId;
  if (record != nullptr) RecordApplication(rule, input, *output, accepted, record);
  return accepted;
}

bool GrmCore::ApplyRule(const std::string& rule, Relabel relabel, const StdFst& input,
                        StdVectorFst* output, TextnormDiagnostics* record) const {
  std::unique_ptr<nlp_fst::StdFst> copy =
      manager_ != nullptr ? manager_->GetFstCopy(rule) : nullptr;
  if (copy == nullptr) {
    LOG(ERROR) << "Failed to find input FST " << rule;
    return false;
  }
  const StdFst* composed_input = &input;
  StdVectorFst relabelled;
  if (relabel != Relabel::kNone) {
    relabelled = StdVectorFst(input);
    if (RelabelForLookAhead(*copy, &relabelled)) {
      composed_input = &relabelled;
    } else if (relabel == Relabel::kRequired) {
      LOG(ERROR) << "Failed to relabel input FST (unknown type: " << copy->Type() << ").";
      return false;
    }
  }
  // Compose trims its result already; trimming it again would only search it once more.
  nlp_fst::Compose(*composed_input, *copy, output);
  const bool accepted = output->Start() != nlp_fst::kNoStateId;
  if (record != nullptr) RecordApplication(rule, input, *output, accepted, record);
  return accepted;
}

void GrmCore::RecordApplication(const std::string& rule, const StdFst& input, const StdFst& output,
                                bool accepted, TextnormDiagnostics* record) const {
  std::set<std::string> input_paths;
  std::set<std::string> output_paths;
  if (input_path_components_.count(component_) > 0) {
    input_paths = AllPaths(input, PathSide::kInput);
  }
  if (accepted && output_path_components_.count(component_) > 0) {
    output_paths = AllPaths(output, PathSide::kOutput);
  }
  std::string input_text;
  if (!PrintBestPath(accepted ? output : input, PathSide::kInput, &input_text)) {
    LOG(ERROR) << "Failed to stringify input";
  }
  std::string result = kNotProduced;
  if (accepted && !PrintBestPath(output, PathSide::kOutput, &result)) {
    LOG(ERROR) << "Failed to stringify output";
  }
  Record(rule, input_text, result, accepted, input_paths, output_paths, record);
}

void GrmCore::Record(const std::string& rule, const std::string& input, const std::string& result,
                     bool accepted, const std::set<std::string>& input_paths,
                     const std::set<std::string>& output_paths, TextnormDiagnostics* record) const {
  GrmApplicationDiagnostics* application =
      AddOperation(component_, record)->mutable_grm_application_diagnostic();
  application->set_rule(rule);
  application->set_input(input);
  if (accepted) application->set_result(result);
  application->set_accepted(accepted);
  application->set_elapsed_time_ms(0);
  for (const std::string& path : input_paths) application->add_input_paths(path);
  for (const std::string& path : output_paths) application->add_output_paths(path);
}

bool PrintBestPath(const StdFst& fst, PathSide side, std::string* text) {
  StdVectorFst path;
  nlp_fst::ShortestPath(fst, &path);
  nlp_fst::Project(&path,
                   side == PathSide::kInput ? nlp_fst::PROJECT_INPUT : nlp_fst::PROJECT_OUTPUT);
  nlp_fst::RmEpsilon(&path);
  std::string bytes;
  nlp_fst::StateId state = path.Start();
  bool printed = state != nlp_fst::kNoStateId;
  while (printed && path.Final(state) == nlp_fst::TropicalWeight::Zero()) {
    if (path.NumArcs(state) != 1) {
      printed = false;
      break;
    }
    const StdArc arc = nlp_fst::Arcs(path, state).Value();
    if (arc.ilabel <= 0 || arc.ilabel > 255) {
      printed = false;
      break;
    }
    bytes.push_back(static_cast<char>(arc.ilabel));
    state = arc.nextstate;
  }
  if (!printed) {
    LOG(ERROR) << "Failed to print FST to string.";
    return false;
  }
  *text = std::move(bytes);
  return true;
}

std::set<std::string> AllPaths(const StdFst& fst, PathSide side) {
  std::set<std::string> paths;
  if (fst.Start() == nlp_fst::kNoStateId) return paths;
  std::string prefix;
  CollectPaths(fst, fst.Start(), side, &prefix, &paths);
  return paths;
}

void CompileBytes(const std::string& text, StdVectorFst* fst) {
  fst->DeleteStates();
  nlp_fst::StateId state = fst->AddState();
  fst->SetStart(state);
  for (const char byte : text) {
    const nlp_fst::StateId next = fst->AddState();
    const auto label = static_cast<nlp_fst::Label>(static_cast<unsigned char>(byte));
    fst->AddArc(state, StdArc(label, label, nlp_fst::TropicalWeight::One(), next));
    state = next;
  }
  fst->SetFinal(state, nlp_fst::TropicalWeight::One());
}

bool GrmAlgorithm::Init() {
  if (required_rule_.empty()) {
    core_.SetGrmManager(manager_);
    return true;
  }
  if (manager_ == nullptr) {
    LOG(ERROR) << "No grammar manager supplied!";
    return false;
  }
  core_.SetGrmManager(manager_);
  if (manager_->GetFst(required_rule_) == nullptr) {
    LOG(ERROR) << "Grammar must contain FST \"" << required_rule_ << "\"";
    return false;
  }
  return true;
}

bool GrmAlgorithm::CheckRule(const std::string& name) const {
  if (HasRule(name)) return true;
  LOG(ERROR) << "Grammar doesn't contain required rule " << name;
  return false;
}

bool GrmAlgorithm::CheckOptionalRule(const std::string& name) const {
  return name.empty() || CheckRule(name);
}

}  // namespace speech::tts
