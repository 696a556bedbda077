#include "vocalis/synthesis/common/decision_tree.h"

#include <utility>
#include <vector>

namespace speech::fenra {

void DecisionTreeBase::SetRoot(std::unique_ptr<DecisionTreeNodeBase> root) {
  std::vector<std::unique_ptr<DecisionTreeNodeBase>> path;
  if (root_ != nullptr) path.push_back(std::move(root_));
  while (!path.empty()) {
    DecisionTreeNodeBase& node = *path.back();
    if (node.IsLeaf()) {
      path.pop_back();
    } else {
      path.push_back(std::move(node.yes_ ? node.yes_ : node.no_));
    }
  }
  root_ = std::move(root);
}

int DecisionTreeBase::NumNodes() const {
  int count = 0;
  std::vector<const DecisionTreeNodeBase*> pending = {root()};
  while (!pending.empty()) {
    const DecisionTreeNodeBase* node = pending.back();
    pending.pop_back();
    if (node == nullptr) continue;
    ++count;
    pending.push_back(node->NoChild());
    pending.push_back(node->YesChild());
  }
  return count;
}

}  // namespace speech::fenra
