// The stacks of open parentheses along the paths of a pushdown transducer. Each distinct stack gets
// a number, so that it can be part of a composed state.
#pragma once

#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vocalis/fst/algorithms/compose/label_set.h"
#include "vocalis/fst/algorithms/state_table.h"

namespace nlp_fst {

// Pairs of an open and a close label.
using ParenPairs = std::vector<std::pair<Label, Label>>;

using StackId = int32_t;
inline constexpr StackId kEmptyStack = 0;
inline constexpr StackId kNoStack = -1;

class PdtStack {
 public:
  PdtStack() : PdtStack(ParenPairs()) {}
  explicit PdtStack(const ParenPairs& parens);

  bool Error() const { return false; }

  // The stack after `label`: the same unless it is a parenthesis, and kNoStack for a close
  // parenthesis that does not close the innermost open one.
  StackId Find(StackId stack, Label label);

  // The label that closes the innermost open parenthesis, or kNoLabel.
  Label ExpectedClose(StackId stack) const;

  bool IsOpenParen(Label label) const { return close_of_.count(label) != 0; }

 private:
  struct Node {
    uint32_t Hash() const { return CombineHashes(parent, open_label); }
    bool operator==(const Node& other) const {
      return parent == other.parent && open_label == other.open_label;
    }

    StackId parent;
    Label open_label;
  };

  std::unordered_map<Label, Label> close_of_;  // By open label.
  CompactLabelSet close_labels_;
  CompactHashStateTable<Node> nodes_;
};

// Two stacks, each with its own pairs. The second can be popped only while the first is empty.
class MPdtStack {
 public:
  static constexpr int kNumLevels = 2;

  // `assignments` names the stack, 1 or 2, of each pair. Anything else is reported as an Error().
  MPdtStack(const ParenPairs& parens, const std::vector<int>& assignments);

  bool Error() const { return error_; }
  StackId Find(StackId stack, Label label);
  Label ExpectedClose(StackId stack) const;

 private:
  struct Configuration {
    uint32_t Hash() const { return CombineHashes(stacks[0], stacks[1]); }
    bool operator==(const Configuration& other) const { return stacks == other.stacks; }

    std::array<StackId, kNumLevels> stacks;
  };

  // The stack of each level in configuration `id`; an id that has no configuration gets that of
  // kNoStack, which holds no stack at any level.
  const std::array<StackId, kNumLevels>& StacksOf(StackId id) const {
    if (id < 0 || id >= configurations_.Size()) return kNoConfiguration.stacks;
    return configurations_[id].stacks;
  }
  bool AssignLevels(const ParenPairs& parens, const std::vector<int>& assignments);

  std::unordered_map<Label, int> level_of_;
  std::array<PdtStack, kNumLevels> levels_;
  // The configuration of kNoStack. The table numbers from 0, so it is kept here.
  static constexpr Configuration kNoConfiguration{{kNoStack, kNoStack}};

  CompactHashStateTable<Configuration> configurations_;
  bool error_;
};

}  // namespace nlp_fst
