#include "vocalis/synthesis/hmm/trees/regular_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/storage/stored_bytes.h"
#include "vocalis/synthesis/common/file_utils.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra::hmm {
namespace {

constexpr size_t kMaxTokenLength = 1023;

std::string OpeningTag(const std::string& name) { return "<" + name + ">"; }
std::string ClosingTag(const std::string& name) { return "</" + name + ">"; }

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Splits a stream body into tokens: quoted text ends at its quote or at a comma, a bare comma is
// an empty token, and anything else runs up to a blank or a comma.
class TreeTokenizer {
 public:
  explicit TreeTokenizer(tts::FileResource& file) : file_(file) {}

  // False at the end of the input, or after an ERROR line on a malformed token.
  bool Next(std::string* token) {
    token->clear();
    int c = file_.getc();
    while (c != EOF && IsSpace(c)) c = file_.getc();
    if (c == EOF) return false;
    if (c == ',') return true;
    if (c == '"' || c == '\'') return Quoted(c, token);
    while (c != EOF && !IsSpace(c) && c != ',') {
      if (!Append(c, token)) return false;
      c = file_.getc();
    }
    if (c != EOF) file_.ungetc(c);
    return true;
  }

  bool failed() const { return failed_; }

 private:
  bool Quoted(int quote, std::string* token) {
    for (int c = file_.getc(); c != quote && c != ','; c = file_.getc()) {
      if (c == EOF) {
        FENRA_LOG_ERROR("File end within quoted string");
        failed_ = true;
        return false;
      }
      if (!Append(c, token)) return false;
    }
    return true;
  }

  bool Append(int c, std::string* token) {
    if (token->size() >= kMaxTokenLength) {
      FENRA_LOG_ERROR("String too long");
      failed_ = true;
      return false;
    }
    token->push_back(static_cast<char>(c));
    return true;
  }

  tts::FileResource& file_;
  bool failed_ = false;
};

bool IsNodeNumber(const std::string& token) {
  return !token.empty() && token.find_first_not_of("0123456789-") == std::string::npos;
}

bool IsTreeHeader(const std::string& token) {
  const size_t open = token.find('[');
  return open != std::string::npos && token.find(']', open) != std::string::npos;
}

// "{*}[state]" or "{*}[state].stream[1,2]". False when a stream part lists nothing.
bool ParseTreeHeader(const std::string& header, RegularDecisionTree* tree) {
  tree->state = std::atoi(header.c_str() + header.find('[') + 1);
  const size_t dot = header.find('.');
  if (dot == std::string::npos) return true;
  const std::string streams = header.substr(dot + 1);
  const size_t open = streams.find('[');
  if (open == std::string::npos) return false;
  const size_t close = streams.find(']', open);
  for (const std::string& piece : SplitString(streams.substr(open + 1, close - open - 1), ',')) {
    tree->streams.push_back(std::atoi(piece.c_str()));
  }
  return !tree->streams.empty();
}

bool ReadQuestion(TreeTokenizer& tokens, RegularDecisionTreeSet* set) {
  auto question = std::make_unique<PattMatchQuestion>();
  std::string token;
  if (!tokens.Next(&token)) return false;
  question->set_name(token);
  if (tokens.Next(&token) && token == "{") {
    while (tokens.Next(&token) && token != "}") {
      if (!token.empty()) question->AddPattern(token);
    }
  }
  if (tokens.failed()) return false;
  const std::string name = question->Name();
  if (!set->questions.Add(std::move(question))) {
    FENRA_LOG_WARNING("Question already exists: '%s'", name.c_str());
  }
  return true;
}

// Reads one tree's nodes. `pending` holds the question nodes waiting for their line, newest last.
// The links that only reading needs (the nodes made so far, the last one attached) live here
// rather than in the nodes and the tree, which keep what a walk or a save reads.
class TreeReader {
 public:
  TreeReader(TreeTokenizer& tokens, const RegularDecisionTreeSet& set, RegularDecisionTree* tree,
             const std::string& path)
      : tokens_(tokens), set_(set), tree_(tree), path_(path) {}

  bool ReadBody() {
    auto root = std::make_unique<RegularTreeNode>();
    RegularTreeNode* root_node = root.get();
    tree_->SetRoot(std::move(root));
    pending_.push_back(root_node);
    created_.push_back(root_node);
    std::string token;
    if (!NextToken(&token)) return false;
    if (token == "{") {
      while (NextToken(&token) && token != "}") {
        if (token.empty()) continue;
        if (!ReadNodeLine(token)) return false;
      }
      if (tokens_.failed()) return false;
    } else if (IsNodeNumber(token)) {
      if (!ReadNodeLine(token)) return false;
    } else if (!MakeLeaf(token, root_node)) {
      return false;
    } else {
      defined_.insert(root_node);
    }
    // A question node that no line defines would stand as a leaf without a density.
    for (const RegularTreeNode* node : pending_) {
      if (defined_.count(node) == 0) {
        FENRA_LOG_ERROR("Node %d of tree %s is never defined", node->number, tree_->name.c_str());
        return false;
      }
    }
    return true;
  }

 private:
  bool NextToken(std::string* token) {
    do {
      if (!tokens_.Next(token)) return false;
    } while (token->empty());
    return true;
  }

  bool ReadNodeLine(const std::string& number_token) {
    const int number = std::atoi(number_token.c_str());
    RegularTreeNode* node = nullptr;
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
      if ((*it)->number == number && defined_.count(*it) == 0) {
        node = *it;
        break;
      }
    }
    // Only a question node that has no line yet takes one: leaves number 0 as the root does, and
    // a second line for a node would replace the children of the first. The report names every
    // node made so far, newest first, and the newest one's leaf name.
    if (node == nullptr) {
      std::string searched;
      for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
        searched += " " + IntToString((*it)->number);
      }
      FENRA_LOG_ERROR("Couldn't find %s in tree:%s", number_token.c_str(), searched.c_str());
      FENRA_LOG_ERROR("Can't find node \"%s\" under leaf %s in tree %s in %s", number_token.c_str(),
                      created_.back()->name.c_str(), tree_->name.c_str(), path_.c_str());
      return false;
    }
    std::string question_name, no_token, yes_token;
    if (!NextToken(&question_name) || !NextToken(&no_token) || !NextToken(&yes_token)) {
      FENRA_LOG_ERROR("Node line %d ends early", number);
      return false;
    }
    const PattMatchQuestion* question = set_.questions.Find(question_name);
    if (question == nullptr) {
      FENRA_LOG_ERROR("No question for \"%s\"", question_name.c_str());
      return false;
    }
    node->SetQuestion(question);
    defined_.insert(node);
    // Only a leaf met as a no child names the tree (or the root of a tree that is one leaf).
    auto no = MakeChild(no_token, true);
    auto yes = MakeChild(yes_token, false);
    if (no == nullptr || yes == nullptr) return false;
    node->SetNoChild(std::move(no));
    node->SetYesChild(std::move(yes));
    return true;
  }

  std::unique_ptr<RegularTreeNode> MakeChild(const std::string& token, bool names_tree) {
    auto child = std::make_unique<RegularTreeNode>();
    created_.push_back(child.get());
    if (IsNodeNumber(token)) {
      child->number = std::atoi(token.c_str());
      pending_.push_back(child.get());
    } else if (!MakeLeaf(token, child.get(), names_tree)) {
      return nullptr;
    }
    return child;
  }

  bool MakeLeaf(const std::string& name, RegularTreeNode* leaf, bool names_tree = true) {
    const size_t underscore = name.rfind('_');
    if (underscore == std::string::npos || !IsIntString(name.substr(underscore + 1))) {
      FENRA_LOG_ERROR("Leaf \"%s\" has no PDF index", name.c_str());
      return false;
    }
    leaf->name = name;
    leaf->pdf = StringToInt(name.substr(underscore + 1));
    if (names_tree && tree_->name.empty()) tree_->name = StringBeforeChar(name, '_');
    return true;
  }

  TreeTokenizer& tokens_;
  const RegularDecisionTreeSet& set_;
  RegularDecisionTree* tree_;
  const std::string& path_;
  std::vector<RegularTreeNode*> pending_;
  std::vector<const RegularTreeNode*> created_;  // Every node, in the order made.
  std::set<const RegularTreeNode*> defined_;
};

bool WriteText(tts::FileResource& file, const std::string& text) {
  return WriteBytes(file, text.data(), text.size());
}

std::string ChildText(const RegularTreeNode* child, bool last) {
  char buffer[1200];
  if (child->IsLeaf()) {
    std::snprintf(buffer, sizeof buffer, last ? " \"%s\"" : " \"%s\" ", child->name.c_str());
  } else {
    std::snprintf(buffer, sizeof buffer, last ? "  %5d" : "  %5d    ", child->number);
  }
  return buffer;
}

bool WriteTree(tts::FileResource& file, const RegularDecisionTree& tree, bool with_streams) {
  std::string text = "{*}[" + IntToString(tree.state) + "]";
  if (with_streams && !tree.hide_streams && !tree.streams.empty()) {
    std::vector<std::string> numbers;
    for (int stream : tree.streams) numbers.push_back(IntToString(stream));
    text += ".stream[" + JoinStrings(numbers, ",") + "]";
  }
  const RegularTreeNode* root = tree.root_node();
  if (root == nullptr) return false;
  std::vector<const RegularTreeNode*> nodes;
  for (std::vector<const RegularTreeNode*> todo = {root}; !todo.empty();) {
    const RegularTreeNode* node = todo.back();
    todo.pop_back();
    if (node->IsLeaf()) continue;
    nodes.push_back(node);
    todo.push_back(node->no());
    todo.push_back(node->yes());
  }
  std::sort(nodes.begin(), nodes.end(), [](const RegularTreeNode* a, const RegularTreeNode* b) {
    return a->number > b->number;
  });
  const bool braces = nodes.size() >= 2;
  text += braces ? "\n{\n" : "\n";
  if (nodes.empty()) {
    text += " \"" + root->name + "\"\n";
  }
  for (const RegularTreeNode* node : nodes) {
    char line[1200];
    std::snprintf(line, sizeof line, "%3d %-45s ", node->number, node->QuestionName().c_str());
    text += line + ChildText(node->no(), false) + ChildText(node->yes(), true) + "\n";
  }
  text += braces ? "}\n\n" : "\n\n";
  return WriteText(file, text);
}

// Walks from the root; `visit` sees each question node and its answer.
template <typename Visit>
bool Walk(const RegularDecisionTreeSet& set, const std::string& label, int state, int* pdf,
          Visit visit) {
  // A state that the stream has no tree for is refused, as the compact trees refuse it, rather
  // than read past the trees.
  if (state < 0 || state >= static_cast<int>(set.trees.size())) {
    FENRA_LOG_ERROR("[hmm decision tree] Invalid state ID %d (models have %d states)", state,
                    static_cast<int>(set.trees.size()));
    return false;
  }
  const PattMatchPredictee predictee(&label);
  const RegularTreeNode* node = set.trees[state]->root_node();
  while (node != nullptr && !node->IsLeaf()) {
    const bool answer = node->Ask(predictee);
    visit(*node, answer);
    node = answer ? node->yes() : node->no();
  }
  if (node == nullptr) return false;
  *pdf = node->pdf;
  return true;
}

}  // namespace

bool QuestionStore::Add(std::unique_ptr<PattMatchQuestion> question) {
  const std::string name = question->Name();
  if (by_name_.count(name) != 0) return false;
  by_name_[name] = question.get();
  questions_.push_back(std::move(question));
  return true;
}

const PattMatchQuestion* QuestionStore::Find(const std::string& name) const {
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : found->second;
}

bool ReadTreeSet(tts::FileResource& file, const std::string& closing_tag,
                 RegularDecisionTreeSet* set) {
  TreeTokenizer tokens(file);
  std::string token;
  while (tokens.Next(&token)) {
    if (token == closing_tag) break;
    if (token == "QS") {
      if (!ReadQuestion(tokens, set)) return false;
    } else if (IsTreeHeader(token)) {
      std::string header = token;
      std::string more;
      while (header.back() != ']') {
        if (!tokens.Next(&more)) return false;
        header += "," + more;
      }
      auto tree = std::make_unique<RegularDecisionTree>();
      if (!ParseTreeHeader(header, tree.get())) continue;  // A stream part that lists nothing.
      if (!TreeReader(tokens, *set, tree.get(), file.path()).ReadBody()) {
        FENRA_LOG_ERROR("Failed to load tree!");
        return false;
      }
      set->trees.push_back(std::move(tree));
    }
  }
  if (tokens.failed()) return false;
  if (set->trees.empty()) {
    FENRA_LOG_ERROR("No trees loaded!");
    return false;
  }
  return true;
}

bool WriteTreeSet(tts::FileResource& file, const RegularDecisionTreeSet& set, bool with_streams) {
  if (!set.questions.all().empty()) {
    std::string text;
    for (const auto& question : set.questions.all()) {
      std::set<std::string> patterns(question->patterns().begin(), question->patterns().end());
      std::vector<std::string> quoted;
      for (const std::string& pattern : patterns) quoted.push_back("\"" + pattern + "\"");
      text += "QS " + question->Name() + " { " + JoinStrings(quoted, ",") + " }\n";
    }
    if (!WriteText(file, text + "\n")) {
      FENRA_LOG_ERROR("Failed to save questions");
      return false;
    }
  }
  if (set.trees.empty()) {
    FENRA_LOG_ERROR("No trees found in the tree set");
    return false;
  }
  for (const auto& tree : set.trees) {
    if (!WriteTree(file, *tree, with_streams)) return false;
  }
  return true;
}

bool EvaluateTree(const RegularDecisionTreeSet& set, const std::string& label, int state,
                  int* pdf) {
  return Walk(set, label, state, pdf, [](const RegularTreeNode&, bool) {});
}

bool EvaluateTreeTraced(const RegularDecisionTreeSet& set, const std::string& label, int state,
                        int* pdf, std::vector<std::string>* questions, std::vector<bool>* answers) {
  return Walk(set, label, state, pdf, [&](const RegularTreeNode& node, bool answer) {
    questions->push_back(node.QuestionName());
    answers->push_back(answer);
  });
}

bool RegularDecisionTreeRegistry::Load(tts::FileResource& file,
                                       const std::vector<ModelType>& types) {
  if (ReadToken(file) != OpeningTag("TREES")) {
    FENRA_LOG_ERROR("Opening tag \"%s\" not found", "TREES");
    return false;
  }
  for (ModelType type : types) {
    const std::string name = ModelTypeName(type);
    if (ReadToken(file) != OpeningTag(name)) {
      FENRA_LOG_ERROR("Opening tag \"%s\" not found", name.c_str());
      return false;
    }
    auto set = std::make_unique<RegularDecisionTreeSet>();
    if (!ReadTreeSet(file, ClosingTag(name), set.get())) {
      FENRA_LOG_ERROR("Failed to load regular tree \"%s\"", name.c_str());
      return false;
    }
    sets_.emplace(type, std::move(set));  // A repeated stream keeps its first trees.
  }
  if (ReadToken(file) != ClosingTag("TREES")) {
    FENRA_LOG_ERROR("Closing tag \"%s\" not found", "TREES");
    return false;
  }
  return true;
}

bool RegularDecisionTreeRegistry::Save(tts::FileResource& file,
                                       const std::vector<ModelType>& types) const {
  if (!WriteText(file, OpeningTag("TREES") + "\n")) return false;
  for (ModelType type : types) {
    const RegularDecisionTreeSet* set = Find(type);
    if (set == nullptr) return false;
    const std::string name = ModelTypeName(type);
    if (!WriteText(file, OpeningTag(name) + "\n") || !WriteTreeSet(file, *set, true) ||
        !WriteText(file, ClosingTag(name) + "\n")) {
      return false;
    }
  }
  return WriteText(file, ClosingTag("TREES") + "\n");
}

const RegularDecisionTreeSet* RegularDecisionTreeRegistry::Find(ModelType type) const {
  const auto found = sets_.find(type);
  return found == sets_.end() ? nullptr : found->second.get();
}

}  // namespace speech::fenra::hmm
