// The base of every text step that applies weighted grammar rules. Text reaches a rule as a linear
// acceptor with one label per UTF-8 byte (1 to 255), and results are read back from the best path
// one byte per label. Every application can be recorded in the utterance's diagnostics.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_set>

#include "vocalis/fst/vector_fst.h"
#include "vocalis/grammar/grm_manager.h"
#include "vocalis/schemas/textnorm/textnorm_diagnostics.pb.h"
#include "vocalis/textnorm/base/textnorm_algorithm.h"

namespace speech::tts {

// The components whose applications list every input, or every output, string: comma-separated
// names, empty unless a developer sets them before building a voice.
void SetPathListingComponents(const std::string& input_paths_components,
                              const std::string& output_paths_components);

// Looks rules up in a grammar manager, applies them, and records each application.
class GrmCore {
 public:
  explicit GrmCore(std::string component);

  void SetGrmManager(const GrmManager* manager) { manager_ = manager; }
  const GrmManager* grm_manager() const { return manager_; }

  // How a rule meets an input before composition.
  enum class Relabel {
    kNone = 0,        // The input is used as it is.
    kIfPossible = 1,  // It is renumbered for the rule's look-ahead matcher if the rule has one.
    kRequired = 2,    // It must be renumbered so; a rule without that matcher fails.
  };

  bool HasRule(const std::string& name) const;

  // The best output of the rule for the text. False when the rule is missing or rejects it.
  bool RewriteString(const std::string& rule, const std::string& input, std::string* output,
                     TextnormDiagnostics* record) const;

  // All outputs of the rule for the input, as a transducer; false when there is none.
  bool RewriteFst(const std::string& rule, const nlp_fst::StdFst& input, const std::string& parens,
                  nlp_fst::StdVectorFst* output, TextnormDiagnostics* record) const;

  // Composes the input with a copy of the rule and trims the result; false when it is empty.
  bool ApplyRule(const std::string& rule, Relabel relabel, const nlp_fst::StdFst& input,
                 nlp_fst::StdVectorFst* output, TextnormDiagnostics* record) const;

 private:
  // Records one application: the best paths, and all paths for the listed components.
  void RecordApplication(const std::string& rule, const nlp_fst::StdFst& input,
                         const nlp_fst::StdFst& output, bool accepted,
                         TextnormDiagnostics* record) const;
  void Record(const std::string& rule, const std::string& input, const std::string& result,
              bool accepted, const std::set<std::string>& input_paths,
              const std::set<std::string>& output_paths, TextnormDiagnostics* record) const;

  const GrmManager* manager_ = nullptr;
  const std::string component_;
  std::unordered_set<std::string> input_path_components_;
  std::unordered_set<std::string> output_path_components_;
};

// The side of a path that is printed.
enum class PathSide { kInput, kOutput };

// The bytes of the chosen side of the transducer's best path. Logs "Failed to print FST to
// string." and fails when there is no path or a label is not a byte.
bool PrintBestPath(const nlp_fst::StdFst& fst, PathSide side, std::string* text);

// Every string of one side of an acyclic transducer, sorted and without repeats.
std::set<std::string> AllPaths(const nlp_fst::StdFst& fst, PathSide side);

// Makes `fst` the linear byte acceptor of the text: states 0 to n, start 0, final n.
void CompileBytes(const std::string& text, nlp_fst::StdVectorFst* fst);

class GrmAlgorithm : public TextnormAlgorithm {
 public:
  // Succeeds at once without a required rule; otherwise needs a manager that holds that rule.
  virtual bool Init();

  virtual bool IsInitialized() const { return core_.grm_manager() != nullptr; }

  void SetGrmManager(const GrmManager* manager) {
    manager_ = manager;
    core_.SetGrmManager(manager);
  }
  void SetRequiredRule(std::string name) { required_rule_ = std::move(name); }

  bool HasRule(const std::string& name) const { return core_.HasRule(name); }
  // Logs "Grammar doesn't contain required rule " and the name when the rule is missing.
  bool CheckRule(const std::string& name) const;
  // An empty name passes.
  bool CheckOptionalRule(const std::string& name) const;

  // Makes `fst` the linear byte acceptor of the text. Every byte string compiles, so the answer is
  // always true; a caller that checks it fails its text on false.
  static bool CompileString(const std::string& text, nlp_fst::StdVectorFst* fst) {
    CompileBytes(text, fst);
    return true;
  }

  bool RewriteString(const std::string& rule, const std::string& input, std::string* output,
                     TextnormDiagnostics* record) const {
    return core_.RewriteString(rule, input, output, record);
  }
  bool RewriteFst(const std::string& rule, const nlp_fst::StdFst& input, const std::string& parens,
                  nlp_fst::StdVectorFst* output, TextnormDiagnostics* record) const {
    return core_.RewriteFst(rule, input, parens, output, record);
  }
  bool RewriteFst(const std::string& rule, const nlp_fst::StdFst& input,
                  nlp_fst::StdVectorFst* output, TextnormDiagnostics* record) const {
    return core_.RewriteFst(rule, input, "", output, record);
  }
  bool ApplyRule(const std::string& rule, GrmCore::Relabel relabel, const nlp_fst::StdFst& input,
                 nlp_fst::StdVectorFst* output, TextnormDiagnostics* record) const {
    return core_.ApplyRule(rule, relabel, input, output, record);
  }

  // The output side of the best path.
  static bool PrintOutput(const nlp_fst::StdFst& fst, std::string* text) {
    return PrintBestPath(fst, PathSide::kOutput, text);
  }

 protected:
  explicit GrmAlgorithm(std::string name) : TextnormAlgorithm(name), core_(name) {}

  const GrmManager* grm_manager() const { return manager_; }

 private:
  std::string required_rule_;
  const GrmManager* manager_ = nullptr;
  GrmCore core_;
};

}  // namespace speech::tts
