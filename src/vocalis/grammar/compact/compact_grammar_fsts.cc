#include "vocalis/grammar/compact/compact_grammar_fsts.h"

#include "vocalis/fst/io/registry.h"

namespace speech {
namespace {

template <class List>
struct LookAheadRegisterer;
template <class... LookAheads>
struct LookAheadRegisterer<LookAheadList<LookAheads...>> {
  using Type = nlp_fst::FstRegisterer<typename LookAheads::Fst...>;
};

const nlp_fst::FstRegisterer<
    GrammarCompactFst<StdArc, uint8_t, uint8_t>, GrammarCompactFst<StdArc, uint8_t, uint16_t>,
    GrammarCompactFst<StdArc, uint16_t, uint8_t>, GrammarCompactFst<StdArc, uint16_t, uint16_t>,
    GrammarCompactFst<StdArc, uint32_t, uint32_t>, PlainGrammarCompactFst<uint8_t, uint8_t>,
    PlainGrammarCompactFst<uint8_t, uint16_t>, PlainGrammarCompactFst<uint16_t, uint8_t>,
    PlainGrammarCompactFst<uint16_t, uint16_t>, PlainGrammarCompactFst<uint32_t, uint32_t>>
    kGrammarCompactTypes;
const LookAheadRegisterer<CompactLookAheads>::Type kLookAheadTypes;
const nlp_fst::FstRegisterer<PlainLowOrderCompactFst, LowOrderCompactFst> kLowOrderTypes;

template <class LookAhead, class Rule>
std::unique_ptr<nlp_fst::StdFst> Expand(const Rule& rule) {
  using Expanded = typename LookAhead::ExpandedFst;
  return std::make_unique<Expanded>(std::make_shared<typename Expanded::Impl>(
      nlp_fst::ConstFst<StdArc>(rule), rule.Type(), rule.GetAddOn()));
}

template <class LookAhead, class Rule>
bool Relabel(const Rule& rule, nlp_fst::StdMutableFst* fst) {
  const bool rule_reads_input = LookAhead::kFlags & nlp_fst::kLookAheadInputMatcher;
  return nlp_fst::RelabelOtherFst(fst, rule, !rule_reads_input);
}

// Whether `fst` is of the look-ahead type, stored or expanded; if so, applies `action` to it.
// The test is by class rather than by type name: the two classes are the only ones that answer
// a look-ahead type's name, so both tests pick the same transducers, and this one also yields the
// reachability data that the action needs.
template <class LookAhead, class Action>
bool ApplyIfOfType(const nlp_fst::StdFst& fst, const Action& action) {
  if (const auto* stored = dynamic_cast<const typename LookAhead::Fst*>(&fst)) {
    action(LookAhead(), *stored);
    return true;
  }
  if (const auto* expanded = dynamic_cast<const typename LookAhead::ExpandedFst*>(&fst)) {
    action(LookAhead(), *expanded);
    return true;
  }
  return false;
}

template <class Action, class... LookAheads>
bool ApplyToLookAheadType(const nlp_fst::StdFst& fst, const Action& action,
                          LookAheadList<LookAheads...>) {
  return (ApplyIfOfType<LookAheads>(fst, action) || ...);
}

template <class... LookAheads>
bool IsExpanded(const nlp_fst::StdFst& fst, LookAheadList<LookAheads...>) {
  return (... || (dynamic_cast<const typename LookAheads::ExpandedFst*>(&fst) != nullptr));
}

}  // namespace
}  // namespace speech

namespace nlp_fst::grm_utils {

using speech::CompactLookAheads;

std::unique_ptr<nlp_fst::StdFst> ConvertToAlterMatcherFst(const nlp_fst::StdFst& fst) {
  std::unique_ptr<nlp_fst::StdFst> converted;
  speech::ApplyToLookAheadType(
      fst,
      [&converted](auto lookahead, const auto& rule) {
        converted = speech::Expand<decltype(lookahead)>(rule);
      },
      CompactLookAheads());
  return converted;
}

bool IsAlterMatcherFst(const nlp_fst::StdFst& fst) {
  return speech::IsExpanded(fst, CompactLookAheads());
}

bool RelabelForLookAhead(const nlp_fst::StdFst& rule, nlp_fst::StdMutableFst* fst) {
  bool relabeled = false;
  speech::ApplyToLookAheadType(
      rule,
      [fst, &relabeled](auto lookahead, const auto& lookahead_rule) {
        relabeled = speech::Relabel<decltype(lookahead)>(lookahead_rule, fst);
      },
      CompactLookAheads());
  return relabeled;
}

}  // namespace nlp_fst::grm_utils
