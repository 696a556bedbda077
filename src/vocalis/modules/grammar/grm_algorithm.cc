#include "vocalis/modules/grammar/grm_algorithm.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/textnorm/base/grm_algorithm.h"

namespace speech::fenra {

void GrmAlgorithm::SetGrammarManager(tts::GrmManager* borrowed) {
  if (borrowed == manager_) {
    // The caller takes back the manager that it lends again; the algorithm only borrows it now.
    [[maybe_unused]] tts::GrmManager* const taken_back = owned_manager_.release();
    return;
  }
  owned_manager_.reset();
  manager_ = borrowed;
}

void GrmAlgorithm::SetGrammarManager(std::unique_ptr<tts::GrmManager> owned) {
  if (owned.get() == manager_) {
    // The manager handed over again is already ours: it must not be deleted by the replacement.
    [[maybe_unused]] tts::GrmManager* const same = owned_manager_.release();
  }
  manager_ = owned.get();
  owned_manager_ = std::move(owned);
}

void GrmAlgorithm::SetGrammarManager(tts::GrmManager* manager, bool borrowed) {
  if (borrowed) {
    SetGrammarManager(manager);
  } else {
    SetGrammarManager(std::unique_ptr<tts::GrmManager>(manager));
  }
}

bool GrmAlgorithm::HasRule(const std::string& name) const {
  return manager_ != nullptr && manager_->GetFst(name) != nullptr;
}

bool GrmAlgorithm::Check() const {
  if (manager_ == nullptr) {
    FENRA_LOG_ERROR("No grammar manager supplied!");
    return false;
  }
  if (rule_name_.empty()) return true;
  if (!HasRule(rule_name_)) {
    FENRA_LOG_ERROR("Grammar must contain FST [%s]", rule_name_.c_str());
    return false;
  }
  return true;
}

bool GrmAlgorithm::CheckRule(const std::string& name) const {
  if (HasRule(name)) return true;
  FENRA_LOG_ERROR("Grammar doesn't contain required rule %s", name.c_str());
  return false;
}

bool GrmAlgorithm::CheckRuleIfSet(const std::string& name) const {
  return name.empty() || CheckRule(name);
}

bool GrmAlgorithm::BestOutputString(const nlp_fst::StdFst& lattice, std::string* text) {
  return tts::PrintBestPath(lattice, tts::PathSide::kOutput, text);
}

}  // namespace speech::fenra
