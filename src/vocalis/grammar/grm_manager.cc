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

template <class Arc>
nlp_fst::VectorFst<Arc> CompileBytes(std::string_view text) {
  nlp_fst::VectorFst<Arc> acceptor;
  const nlp_fst::StringCompiler compile(nlp_fst::TokenType::BYTE);
  compile(text, &acceptor);
  return acceptor;
}

// `assignments_rule` is null for one stack.
template <class Arc>
bool ComposePushdown(const nlp_fst::Fst<Arc>& input, const nlp_fst::Fst<Arc>& rule,
                     const nlp_fst::Fst<Arc>& parens_rule,
                     const nlp_fst::Fst<Arc>* assignments_rule, nlp_fst::MutableFst<Arc>* output) {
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

template <class Arc>
void GrmManagerSpec<Arc>::SetFst(const std::string& name, std::unique_ptr<const Fst> fst) {
  rules_[name] = std::move(fst);
}

template <class Arc>
const nlp_fst::Fst<Arc>* GrmManagerSpec<Arc>::GetFst(const std::string& name) const {
  const auto found = rules_.find(name);
  return found == rules_.end() ? nullptr : found->second.get();
}

template <class Arc>
std::unique_ptr<nlp_fst::Fst<Arc>> GrmManagerSpec<Arc>::GetFstCopy(const std::string& name) const {
  const Fst* rule = GetFst(name);
  return rule ? rule->Copy(true) : nullptr;
}

template <class Arc>
std::unique_ptr<nlp_fst::Fst<Arc>> GrmManagerSpec<Arc>::RequireRule(const std::string& name,
                                                                    const char* role) const {
  std::unique_ptr<Fst> rule = GetFstCopy(name);
  LOG_IF(ERROR, rule == nullptr) << role << ' ' << name << " not found.";
  return rule;
}

template <class Arc>
std::optional<nlp_fst::VectorFst<Arc>> GrmManagerSpec<Arc>::Apply(
    const std::string& rule, const Fst& input, const std::string& pdt_parens_rule,
    const std::string& mpdt_assignments_rule) const {
  const std::unique_ptr<Fst> rule_fst = RequireRule(rule, "Rule");
  if (!rule_fst) return std::nullopt;
  std::unique_ptr<Fst> parens;
  if (!pdt_parens_rule.empty()) {
    parens = RequireRule(pdt_parens_rule, "PDT parentheses rule");
    if (!parens) return std::nullopt;
  }
  std::unique_ptr<Fst> assignments;
  if (!mpdt_assignments_rule.empty()) {
    assignments = RequireRule(mpdt_assignments_rule, "MPDT assignments rule");
    if (!assignments) return std::nullopt;
  }

  nlp_fst::VectorFst<Arc> lattice;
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

template <class Arc>
bool GrmManagerSpec<Arc>::Rewrite(const std::string& rule, std::string_view input,
                                  std::string* output, const std::string& pdt_parens_rule) const {
  return Rewrite(rule, CompileBytes<Arc>(input), output, pdt_parens_rule);
}

template <class Arc>
bool GrmManagerSpec<Arc>::Rewrite(const std::string& rule, const Fst& input, std::string* output,
                                  const std::string& pdt_parens_rule) const {
  std::optional<nlp_fst::VectorFst<Arc>> lattice = Apply(rule, input, pdt_parens_rule, "");
  if (!lattice) return false;
  BestPathOutput(&*lattice);
  return nlp_fst::StringPrinter(nlp_fst::TokenType::BYTE).Print(*lattice, output);
}

template <class Arc>
bool GrmManagerSpec<Arc>::Rewrite(const std::string& rule, std::string_view input,
                                  MutableFst* output, const std::string& pdt_parens_rule) const {
  return Rewrite(rule, CompileBytes<Arc>(input), output, pdt_parens_rule);
}

template <class Arc>
bool GrmManagerSpec<Arc>::Rewrite(const std::string& rule, const Fst& input, MutableFst* output,
                                  const std::string& pdt_parens_rule,
                                  const std::string& mpdt_assignments_rule) const {
  const std::optional<nlp_fst::VectorFst<Arc>> lattice =
      Apply(rule, input, pdt_parens_rule, mpdt_assignments_rule);
  if (lattice) *output = *lattice;
  return lattice.has_value();
}

template class GrmManagerSpec<nlp_fst::StdArc>;

}  // namespace speech::tts
