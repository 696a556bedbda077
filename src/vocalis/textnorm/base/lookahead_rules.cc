#include "vocalis/textnorm/base/lookahead_rules.h"

#include "vocalis/grammar/compact/compact_grammar_fsts.h"

namespace speech::tts {
namespace {

// The shortest name that can hold "ilabel_lookahead".
constexpr size_t kShortestLookAheadTypeName = 16;

}  // namespace

bool IsInputLookAheadRule(const nlp_fst::StdFst& rule) {
  const std::string& type = rule.Type();
  return type.size() >= kShortestLookAheadTypeName &&
         type.find("ilabel_lookahead") != std::string::npos;
}

std::unique_ptr<const nlp_fst::StdFst> ConvertLookAheadRule(const nlp_fst::StdFst& rule) {
  return nlp_fst::grm_utils::ConvertToAlterMatcherFst(rule);
}

bool IsConvertedLookAheadRule(const nlp_fst::StdFst& rule) {
  return nlp_fst::grm_utils::IsAlterMatcherFst(rule);
}

bool RelabelForLookAhead(const nlp_fst::StdFst& rule, nlp_fst::StdVectorFst* input) {
  return nlp_fst::grm_utils::RelabelForLookAhead(rule, input);
}

}  // namespace speech::tts
