#include "vocalis/textnorm/base/lookahead_rules.h"

#include "vocalis/fst/lookahead/lookahead_fsts.h"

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
  if (dynamic_cast<const nlp_fst::StdILabelLookAheadFst*>(&rule) != nullptr) {
    return std::unique_ptr<const nlp_fst::StdFst>(rule.Copy());
  }
  return nullptr;
}

bool RelabelForLookAhead(const nlp_fst::StdFst& rule, nlp_fst::StdVectorFst* input) {
  if (const auto* lookahead = dynamic_cast<const nlp_fst::StdILabelLookAheadFst*>(&rule)) {
    nlp_fst::RelabelOtherFst(input, *lookahead, true);
    return true;
  }
  if (const auto* lookahead = dynamic_cast<const nlp_fst::StdOLabelLookAheadFst*>(&rule)) {
    nlp_fst::RelabelOtherFst(input, *lookahead, false);
    return true;
  }
  return false;
}

}  // namespace speech::tts
