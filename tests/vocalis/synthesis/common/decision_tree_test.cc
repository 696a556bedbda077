#include "vocalis/synthesis/common/decision_tree.h"

#include <gtest/gtest.h>

namespace speech::fenra {
namespace {

// Appends its name to a text when it is deleted.
struct Node : DecisionTreeNodeBase {
  Node(char name, std::string* deleted) : name(name), deleted(deleted) {}
  ~Node() override { *deleted += name; }

  char name;
  std::string* deleted;
};

TEST(DecisionTree, DeletesChildrenFirstAtAnyDepth) {
  constexpr int kDepth = 100000;
  std::string deleted;
  {
    DecisionTreeBase tree;
    EXPECT_EQ(tree.NumNodes(), 0);
    tree.SetRoot(std::make_unique<Node>('r', &deleted));
    DecisionTreeNodeBase* node = tree.root();
    node->SetNoChild(std::make_unique<Node>('n', &deleted));
    for (int i = 0; i < kDepth; ++i, node = node->YesChild()) {
      node->SetYesChild(std::make_unique<Node>('y', &deleted));
    }
    EXPECT_EQ(tree.NumNodes(), kDepth + 2);
    EXPECT_TRUE(node->IsLeaf());
    EXPECT_FALSE(node->Ask(Predictee()));
  }
  EXPECT_TRUE(deleted == std::string(kDepth, 'y') + "nr");
}

// Holds for a label that contains its text.
struct Label : Predictee {
  std::string text;
};

struct Contains : QuestionBase {
  bool Answer(const Predictee& predictee) const override {
    return static_cast<const Label&>(predictee).text.find("a") != std::string::npos;
  }
  std::string Name() const override { return "has-a"; }
};

TEST(DecisionTree, AsksTheQuestionOfANode) {
  const Contains question;
  DecisionTreeNodeBase node;
  EXPECT_EQ(node.QuestionName(), "");
  Label label;
  label.text = "xay";
  EXPECT_FALSE(node.Ask(label));
  node.SetQuestion(&question);
  EXPECT_EQ(node.QuestionName(), "has-a");
  EXPECT_TRUE(node.Ask(label));
  label.text = "xy";
  EXPECT_FALSE(node.Ask(label));
}

}  // namespace
}  // namespace speech::fenra
