// A binary min-heap of nodes that know their own place in it, so that a node whose key changed is
// moved up or down in place and any node can be removed in logarithmic time. A node is a struct
// with an `int heap_position` (-1 when it is in no heap); `Before(a, b)` orders them.
#pragma once

#include <utility>
#include <vector>

#include "base/logging.h"

namespace speech::fenra {

template <typename Node, typename Before>
class IntrusiveHeap {
 public:
  explicit IntrusiveHeap(Before before = Before()) : before_(std::move(before)) {}

  bool empty() const { return nodes_.empty(); }
  size_t size() const { return nodes_.size(); }

  void Push(Node* node) {
    node->heap_position = static_cast<int>(nodes_.size());
    nodes_.push_back(node);
    SiftUp(node->heap_position);
  }

  Node* Top() const {
    CHECK(!empty());
    return nodes_.front();
  }

  bool Contains(const Node* node) const {
    const int i = node->heap_position;
    return i >= 0 && i < static_cast<int>(nodes_.size()) && nodes_[i] == node;
  }

  // Restores the order after the node's key changed.
  void Adjust(Node* node) {
    CHECK_WITH_TEXT(Contains(node), "Contains(t)");
    const int i = node->heap_position;
    if (i > 0 && before_(*node, *nodes_[Parent(i)])) {
      SiftUp(i);
    } else {
      SiftDown(i);
    }
  }

  void Remove(Node* node) {
    CHECK_WITH_TEXT(Contains(node), "Contains(t)");
    const int i = node->heap_position;
    node->heap_position = -1;
    if (i + 1 == static_cast<int>(nodes_.size())) {
      nodes_.pop_back();
      return;
    }
    Node* last = nodes_.back();
    nodes_[i] = last;
    last->heap_position = i;
    nodes_.pop_back();
    Adjust(last);
  }

  void Clear() {
    for (Node* node : nodes_) node->heap_position = -1;
    nodes_.clear();
  }

 private:
  static int Parent(int i) { return (i - 1) / 2; }

  void Place(Node* node, int i) {
    nodes_[i] = node;
    node->heap_position = i;
  }

  void SiftUp(int i) {
    Node* node = nodes_[i];
    while (i > 0 && !before_(*nodes_[Parent(i)], *node)) {
      Place(nodes_[Parent(i)], i);
      i = Parent(i);
    }
    Place(node, i);
  }

  void SiftDown(int i) {
    Node* node = nodes_[i];
    const int n = static_cast<int>(nodes_.size());
    while (true) {
      int child = 2 * i + 1;
      if (child >= n) break;
      if (child + 1 < n && before_(*nodes_[child + 1], *nodes_[child])) ++child;
      if (before_(*node, *nodes_[child])) break;
      Place(nodes_[child], i);
      i = child;
    }
    Place(node, i);
  }

  Before before_;
  std::vector<Node*> nodes_;
};

}  // namespace speech::fenra
