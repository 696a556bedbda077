// The base of the modules' grammar-driven algorithms: a grammar manager of named rules, the rule
// that the algorithm cannot do without, the checks of rules, and the reduction of a result to its
// best output text.
#pragma once

#include <memory>
#include <string>

#include "vocalis/fst/fst.h"
#include "vocalis/grammar/grm_manager.h"

namespace speech::fenra {

class GrmAlgorithm {
 public:
  GrmAlgorithm() = default;
  virtual ~GrmAlgorithm() = default;
  GrmAlgorithm(const GrmAlgorithm&) = delete;
  GrmAlgorithm& operator=(const GrmAlgorithm&) = delete;

  // Replaces the manager, deleting one that the algorithm owned. The borrowed manager must outlive
  // the algorithm; when it is the one that the algorithm owns, the caller takes it back.
  void SetGrammarManager(tts::GrmManager* borrowed);
  void SetGrammarManager(std::unique_ptr<tts::GrmManager> owned);
  // One of the two above: the algorithm takes the manager over unless it is borrowed.
  void SetGrammarManager(tts::GrmManager* manager, bool borrowed);

  void SetRuleName(std::string name) { rule_name_ = std::move(name); }

  bool HasRule(const std::string& name) const;

  // Needs a manager, and one that holds the rule when a rule name is set. Logs "No grammar manager
  // supplied!" or "Grammar must contain FST [...]" and returns false.
  virtual bool Check() const;

  // HasRule, logging "Grammar doesn't contain required rule ..." when false.
  bool CheckRule(const std::string& name) const;
  // True for an empty name.
  bool CheckRuleIfSet(const std::string& name) const;

  // The output side of the lattice's best path. Logs "Failed to print FST to string." and fails
  // when that is no single string of bytes.
  static bool BestOutputString(const nlp_fst::StdFst& lattice, std::string* text);

 protected:
  tts::GrmManager* grammar_manager() const { return manager_; }
  const std::string& rule_name() const { return rule_name_; }

 private:
  std::string rule_name_;
  tts::GrmManager* manager_ = nullptr;
  std::unique_ptr<tts::GrmManager> owned_manager_;  // Null or `manager_`.
};

}  // namespace speech::fenra
