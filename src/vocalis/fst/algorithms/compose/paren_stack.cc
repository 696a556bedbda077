#include "vocalis/fst/algorithms/compose/paren_stack.h"

#include "vocalis/fst/settings.h"

namespace nlp_fst {

PdtStack::PdtStack(const ParenPairs& parens) {
  for (const auto& [open, close] : parens) {
    close_of_[open] = close;
    close_labels_.Insert(close);
  }
  nodes_.FindState({kNoStack, kNoLabel});  // Becomes kEmptyStack.
}

StackId PdtStack::Find(StackId stack, Label label) {
  if (IsOpenParen(label)) return nodes_.FindState({stack, label});
  if (!close_labels_.Member(label)) return stack;
  return label == ExpectedClose(stack) ? nodes_[stack].parent : kNoStack;
}

Label PdtStack::ExpectedClose(StackId stack) const {
  return stack == kEmptyStack ? kNoLabel : close_of_.at(nodes_[stack].open_label);
}

MPdtStack::MPdtStack(const ParenPairs& parens, const std::vector<int>& assignments) {
  error_ = !AssignLevels(parens, assignments);
  configurations_.FindState({{kEmptyStack, kEmptyStack}});  // Becomes kEmptyStack.
}

bool MPdtStack::AssignLevels(const ParenPairs& parens, const std::vector<int>& assignments) {
  if (parens.size() != assignments.size()) {
    FST_ERROR() << "MPdtStack: Parens of different size from assignments";
    return false;
  }
  std::array<ParenPairs, kNumLevels> parens_by_level;
  for (size_t i = 0; i < parens.size(); ++i) {
    const int64_t level = int64_t{assignments[i]} - 1;
    if (level < 0 || level >= kNumLevels) {
      FST_ERROR() << "MPdtStack: Specified level " << level << " out of bounds";
      return false;
    }
    level_of_[parens[i].first] = level_of_[parens[i].second] = static_cast<int>(level);
    parens_by_level[level].push_back(parens[i]);
  }
  for (int level = 0; level < kNumLevels; ++level)
    levels_[level] = PdtStack(parens_by_level[level]);
  return true;
}

StackId MPdtStack::Find(StackId stack, Label label) {
  const auto found = level_of_.find(label);
  if (found == level_of_.end()) return stack;
  const int level = found->second;
  if (!levels_[level].IsOpenParen(label) && label != ExpectedClose(stack)) return kNoStack;
  Configuration next{StacksOf(stack)};
  // A path without a stack stays without one: pushing onto it must not give a live stack.
  if (next.stacks[level] == kNoStack) return kNoStack;
  next.stacks[level] = levels_[level].Find(next.stacks[level], label);
  return next.stacks[level] == kNoStack ? kNoStack : configurations_.FindState(next);
}

Label MPdtStack::ExpectedClose(StackId stack) const {
  for (int level = 0; level < kNumLevels; ++level) {
    const StackId own = StacksOf(stack)[level];
    if (own == kNoStack) return kNoLabel;
    if (own != kEmptyStack) return levels_[level].ExpectedClose(own);
  }
  return kNoLabel;
}

}  // namespace nlp_fst
