// The decision trees of an uncompressed HMM voice, kept as text. Per stream a list of named
// questions, glob patterns over the context label, then one tree per HMM state:
//
//   QS "C-Vowel" { "*-a+*","*-e+*" }
//   {*}[2].stream[1,2,3]
//   {
//     0 C-Vowel                                        -1     "mcp_s2_12"
//    -1 L-Nasal                                  "mcp_s2_3"   "mcp_s2_7"
//   }
//
// A node line gives the node's number, its question, then its no child and its yes child: the
// number of a question node defined on a later line, or a leaf whose PDF index follows its last
// '_'. A tree of one question is written without braces, a tree of one leaf as its name alone.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/synthesis/common/decision_tree.h"
#include "vocalis/synthesis/hmm/streams/model_type.h"
#include "vocalis/synthesis/linguistic/labels/label_question.h"

namespace speech::fenra::hmm {

class RegularTreeNode : public DecisionTreeNodeBase {
 public:
  RegularTreeNode* yes() const { return static_cast<RegularTreeNode*>(YesChild()); }
  RegularTreeNode* no() const { return static_cast<RegularTreeNode*>(NoChild()); }

  int number = 0;    // A question node's number (<= 0); 0 for leaves.
  int pdf = 0;       // A leaf's PDF index.
  std::string name;  // A leaf's name as written.
};

class RegularDecisionTree : public DecisionTreeBase {
 public:
  RegularTreeNode* root_node() const { return static_cast<RegularTreeNode*>(root()); }

  int state = -1;            // As the header says; trees are used in file order.
  std::vector<int> streams;  // The header's stream list, may be empty.
  std::string name;          // From the first leaf: the part before its first '_'.
  bool hide_streams = false;
};

// A stream's questions by name, in the order added.
class QuestionStore {
 public:
  // False, storing nothing, when the name is taken.
  bool Add(std::unique_ptr<PattMatchQuestion> question);
  const PattMatchQuestion* Find(const std::string& name) const;
  const std::vector<std::unique_ptr<PattMatchQuestion>>& all() const { return questions_; }

 private:
  std::vector<std::unique_ptr<PattMatchQuestion>> questions_;
  std::unordered_map<std::string, const PattMatchQuestion*> by_name_;
};

struct RegularDecisionTreeSet {
  std::vector<std::unique_ptr<RegularDecisionTree>> trees;  // Tree i is that of state i.
  QuestionStore questions;
};

// One stream's questions and trees, up to the token `closing_tag`. False, after an ERROR line, on
// a node line that names an unknown node or question, on a node that is never defined, on a leaf
// without a PDF index, or when no tree was read.
bool ReadTreeSet(tts::FileResource& file, const std::string& closing_tag,
                 RegularDecisionTreeSet* set);
// `with_streams` writes the trees' stream lists.
bool WriteTreeSet(tts::FileResource& file, const RegularDecisionTreeSet& set, bool with_streams);

// The PDF index that the tree of `state` gives the label. False for a state without a tree.
bool EvaluateTree(const RegularDecisionTreeSet& set, const std::string& label, int state, int* pdf);
// The same, recording each question passed and its answer.
bool EvaluateTreeTraced(const RegularDecisionTreeSet& set, const std::string& label, int state,
                        int* pdf, std::vector<std::string>* questions, std::vector<bool>* answers);

// The "TREES" section of a voice file: one stream body per model type, in the order given. Its
// trees ask their questions through the glob patterns of each question, so the registry keeps no
// table of pattern strings for the fast query: nothing asks it for one.
class RegularDecisionTreeRegistry {
 public:
  bool Load(tts::FileResource& file, const std::vector<ModelType>& types);
  bool Save(tts::FileResource& file, const std::vector<ModelType>& types) const;

  // Null for a stream without trees.
  const RegularDecisionTreeSet* Find(ModelType type) const;
  const std::map<ModelType, std::unique_ptr<RegularDecisionTreeSet>>& sets() const { return sets_; }
  void Put(ModelType type, std::unique_ptr<RegularDecisionTreeSet> set) {
    sets_[type] = std::move(set);
  }

 private:
  std::map<ModelType, std::unique_ptr<RegularDecisionTreeSet>> sets_;
};

}  // namespace speech::fenra::hmm
