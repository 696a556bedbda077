#include "vocalis/grammar/grm_manager.h"

#include "vocalis/fst/algorithms/compose/compose.h"
#include "vocalis/fst/algorithms/compose/pdt_compose.h"
#include "vocalis/fst/algorithms/search/shortest_path.h"
#include "vocalis/fst/algorithms/strings/string_fst.h"
#include "vocalis/grammar/paren_rules.h"

#undef LOG_SOURCE
#define LOG_SOURCE "abstract-grm-manager"

namespace speech::tts {
namespace {

using nlp_fst::StdFst;
using nlp_fst::StdMutableFst;
using nlp_fst::StdVectorFst;

StdVectorFst CompileBytes(std::string_view text) {
  StdVectorFst acceptor;
  const nlp_fst::StringCompiler compile(nlp_fst::TokenType::BYTE);
  compile(text, &acceptor);
  return acceptor;
}

// `assignments_rule` is null for one stack.
bool ComposePushdown(const StdFst& input, const StdFst& rule, const StdFst& parens_rule,
                     const StdFst* assignments_rule, StdMutableFst* output) {
  nlp_fst::ParenPairs parens;
  if (!MakeParensPairVector(parens_rule, &parens)) return false;
  if (assignments_rule == nullptr) {
    PdtCompose(input, rule, parens, output);
    return true;
  }
  std::vector<int> assignments;
  if (!MakeAssignmentsVector(*assignments_rule, parens, &assignments)) return false;
  MPdtCompose(input, rule, parens, assignments, output);
  return true;
}

}  // namespace

void GrmManagerSpec::SetFst(const std::string& name, std::unique_ptr<const StdFst> fst) {
  rules_[name] = std::move(fst);
}

const StdFst* GrmManagerSpec::GetFst(const std::string& name) const {
  const auto found = rules_.find(name);
  return found == rules_.end() ? nullptr : found->second.get();
}

std::unique_ptr<StdFst> GrmManagerSpec::GetFstCopy(const std::string& name) const {
  const StdFst* rule = GetFst(name);
  return rule ? rule->Copy(true) : nullptr;
}

std::unique_ptr<StdFst> GrmManagerSpec::RequireRule(const std::string& name,
                                                    const char* role) const {
  std::unique_ptr<StdFst> rule = GetFstCopy(name);
  LOG_IF(ERROR, rule == nullptr) << role << ' ' << name << " not found.";
  return rule;
}

std::optional<StdVectorFst> GrmManagerSpec::Apply(const std::string& rule, const StdFst& input,
                                                  const std::string& pdt_parens_rule,
                                                  const std::string& mpdt_assignments_rule) const {
  const std::unique_ptr<StdFst> rule_fst = RequireRule(rule, "Rule");
  if (!rule_fst) return std::nullopt;
  std::unique_ptr<StdFst> parens;
  if (!pdt_parens_rule.empty()) {
    parens = RequireRule(pdt_parens_rule, "PDT parentheses rule");
    if (!parens) return std::nullopt;
  }
  std::unique_ptr<StdFst> assignments;
  if (!mpdt_assignments_rule.empty()) {
    assignments = RequireRule(mpdt_assignments_rule, "MPDT assignments rule");
    if (!assignments) return std::nullopt;
  }

  StdVectorFst lattice;
  if (parens == nullptr) {
    Compose(input, *rule_fst, &lattice, nlp_fst::ComposeFilterType::kAltSequence);
  } else if (!ComposePushdown(input, *rule_fst, *parens, assignments.get(), &lattice)) {
    return std::nullopt;
  }
  // A composition that met an error (an operand it could not take, a pushdown rule whose stacks
  // do not fit) leaves an empty or partial lattice with kError: taken as a rewrite that accepts
  // nothing, the failure would pass for a result.
  if (lattice.Properties(nlp_fst::kError, false)) return std::nullopt;
  return lattice;
}

bool GrmManagerSpec::Rewrite(const std::string& rule, std::string_view input, std::string* output,
                             const std::string& pdt_parens_rule) const {
  return Rewrite(rule, CompileBytes(input), output, pdt_parens_rule);
}

bool GrmManagerSpec::Rewrite(const std::string& rule, const StdFst& input, std::string* output,
                             const std::string& pdt_parens_rule,
                             const std::string& mpdt_assignments_rule) const {
  std::optional<StdVectorFst> lattice = Apply(rule, input, pdt_parens_rule, mpdt_assignments_rule);
  if (!lattice) return false;
  BestPathOutput(&*lattice);
  return nlp_fst::StringPrinter(nlp_fst::TokenType::BYTE).Print(*lattice, output);
}

bool GrmManagerSpec::Rewrite(const std::string& rule, std::string_view input, StdMutableFst* output,
                             const std::string& pdt_parens_rule) const {
  return Rewrite(rule, CompileBytes(input), output, pdt_parens_rule);
}

bool GrmManagerSpec::Rewrite(const std::string& rule, const StdFst& input, StdMutableFst* output,
                             const std::string& pdt_parens_rule,
                             const std::string& mpdt_assignments_rule) const {
  const std::optional<StdVectorFst> lattice =
      Apply(rule, input, pdt_parens_rule, mpdt_assignments_rule);
  if (lattice) *output = *lattice;
  return lattice.has_value();
}

}  // namespace speech::tts
