// The bases of binary decision trees. A subclass builds the nodes, keeps the questions, gives the
// leaves their payload and walks from the root: to the yes child when a node's question holds, else
// to the no child. A finished tree is only read, so threads may share it.
#pragma once

#include <memory>
#include <string>

namespace speech::fenra {

// What a tree is asked about.
class Predictee {
 public:
  virtual ~Predictee() = default;
};

class QuestionBase {
 public:
  virtual ~QuestionBase() = default;
  virtual bool Answer(const Predictee& predictee) const = 0;
  virtual std::string Name() const = 0;
};

class DecisionTreeNodeBase {
 public:
  virtual ~DecisionTreeNodeBase() = default;

  bool IsLeaf() const { return yes_ == nullptr && no_ == nullptr; }

  // A node without a question answers false and has the empty name.
  bool Ask(const Predictee& predictee) const { return question_ && question_->Answer(predictee); }
  std::string QuestionName() const { return question_ ? question_->Name() : std::string(); }

  const QuestionBase* question() const { return question_; }
  DecisionTreeNodeBase* YesChild() const { return yes_.get(); }
  DecisionTreeNodeBase* NoChild() const { return no_.get(); }

  // The question is not owned.
  void SetQuestion(const QuestionBase* question) { question_ = question; }
  void SetYesChild(std::unique_ptr<DecisionTreeNodeBase> child) { yes_ = std::move(child); }
  void SetNoChild(std::unique_ptr<DecisionTreeNodeBase> child) { no_ = std::move(child); }

 private:
  friend class DecisionTreeBase;

  const QuestionBase* question_ = nullptr;
  // A node holds its children so that none is lost, but a tree frees them itself, children first
  // and without recursion, before their parent; a node of a tree then has none left to free.
  std::unique_ptr<DecisionTreeNodeBase> yes_;
  std::unique_ptr<DecisionTreeNodeBase> no_;
};

// Owns the nodes. Nothing here recurses, because a voice file decides how deep a tree is.
class DecisionTreeBase {
 public:
  // Deletes each node after its yes subtree and then its no subtree.
  virtual ~DecisionTreeBase() { SetRoot(nullptr); }

  DecisionTreeNodeBase* root() const { return root_.get(); }

  // Deletes the previous tree.
  void SetRoot(std::unique_ptr<DecisionTreeNodeBase> root);

  int NumNodes() const;

 private:
  std::unique_ptr<DecisionTreeNodeBase> root_;
};

}  // namespace speech::fenra
