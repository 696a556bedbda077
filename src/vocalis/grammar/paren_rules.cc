#include "vocalis/grammar/paren_rules.h"

#include <map>

#undef LOG_SOURCE
#define LOG_SOURCE "make-parens-pair-vector"

namespace speech::tts {
namespace {

using nlp_fst::kEpsilon;
using nlp_fst::Label;

// Hands `take` the label pair of each arc without an epsilon, in arc order, until it returns
// false. The texts begin the warnings about the others. False if `take` stopped it.
template <class Take>
bool ForEachListedPair(const nlp_fst::StdFst& rule, const char* without_input,
                       const char* without_output, Take take) {
  for (const nlp_fst::StateId s : States(rule)) {
    for (const nlp_fst::StdArc& arc : Arcs(rule, s)) {
      if (arc.ilabel != kEpsilon && arc.olabel != kEpsilon) {
        if (!take(arc.ilabel, arc.olabel)) return false;
      } else if (arc.olabel != kEpsilon) {
        LOG(WARNING) << without_input << arc.olabel << " is null";
      } else if (arc.ilabel != kEpsilon) {
        LOG(WARNING) << without_output << arc.ilabel << " is null";
      }
    }
  }
  return true;
}

}  // namespace

// Each of the two refusals below logs an error and returns false, and the rewrite that asked for
// the pairs fails with it: its grammar data cannot be used.
bool MakeParensPairVector(const nlp_fst::StdFst& parens_rule, nlp_fst::ParenPairs* parens) {
  // The refusal ends the building at its arc: the arcs after it are not looked at, nor warned of.
  return ForEachListedPair(parens_rule, "PdtCompose: left parenthesis corresponding to ",
                           "PdtCompose: right parenthesis corresponding to ",
                           [parens](Label open, Label close) {
                             if (open == close) {
                               LOG(ERROR) << "PdtCompose: left parenthesis " << open
                                          << " is identical to right parenthesis " << close;
                               return false;
                             }
                             parens->emplace_back(open, close);
                             return true;
                           });
}

bool MakeAssignmentsVector(const nlp_fst::StdFst& assignments_rule,
                           const nlp_fst::ParenPairs& parens, std::vector<int>* assignments) {
  std::map<Label, int> stack_of;
  ForEachListedPair(assignments_rule, "MPdtCompose: left parenthesis corresponding to assignment ",
                    "MPdtCompose: assignment corresponding to left parenthesis ",
                    [&stack_of](Label open, Label stack) {
                      stack_of[open] = stack;
                      return true;
                    });
  for (const auto& [open, close] : parens) {
    const auto found = stack_of.find(open);
    if (found == stack_of.end()) {
      LOG(ERROR) << "MPdtCompose: left parenthesis " << open << " has no stack assignment.";
      return false;
    }
    assignments->push_back(found->second);
  }
  return true;
}

}  // namespace speech::tts
