#include "vocalis/synthesis/hmm/trees/compact_tree.h"

#include <deque>

#include "base/bytes.h"
#include "base/logging.h"
#include "vocalis/framework/file/memory_file_resource.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra::hmm {
namespace {

constexpr uint16_t kFirstInvalidPdf = 0xFFFE;
constexpr size_t kMaxStringLength = 254;
constexpr size_t kMaxPatterns = 255;
constexpr size_t kMaxNodes = 0xFFFF;
// Question and string counts are 16-bit, and 0xFFFF is no index, so a table holds at most 0xFFFE.
constexpr size_t kMaxTableSize = 0xFFFE;

template <typename T>
bool Write(tts::FileResource& file, T value) {
  char bytes[sizeof(T)];
  base::StoreLittleEndian(value, bytes);
  return WriteBytes(file, bytes, sizeof bytes);
}

template <typename T>
bool Read(tts::FileResource& file, T* value) {
  char bytes[sizeof(T)];
  if (file.read(bytes, 1, sizeof bytes) != sizeof bytes) return false;
  *value = base::LoadLittleEndian<T>(bytes);
  return true;
}

// The pre-order text of a tree, "NODE q " and "LEAF pdf ", by which compilation is checked.
std::string Describe(const RegularTreeNode& root,
                     const std::unordered_map<std::string, uint16_t>& question_ids) {
  std::string text;
  for (std::vector<const RegularTreeNode*> todo = {&root}; !todo.empty();) {
    const RegularTreeNode* node = todo.back();
    todo.pop_back();
    if (node->IsLeaf()) {
      text += "LEAF " + IntToString(node->pdf) + " ";
      continue;
    }
    const auto id = question_ids.find(CompactQuestionKey(node->question()));
    text += "NODE " + (id == question_ids.end() ? "UNKNOWN" : IntToString(id->second)) + " ";
    todo.push_back(node->no());
    todo.push_back(node->yes());
  }
  return text;
}

int CountNodes(const RegularTreeNode& root) {
  int count = 0;
  for (std::vector<const RegularTreeNode*> todo = {&root}; !todo.empty();) {
    const RegularTreeNode* node = todo.back();
    todo.pop_back();
    ++count;
    if (node->IsLeaf()) continue;
    todo.push_back(node->no());
    todo.push_back(node->yes());
  }
  return count;
}

}  // namespace

std::string CompactQuestionKey(const QuestionBase* question) {
  if (question == nullptr) return std::string();
  std::string key = question->Name();
  for (const std::string& pattern : static_cast<const PattMatchQuestion*>(question)->patterns()) {
    key += '\0' + pattern;
  }
  return key;
}

bool CompactDecisionTree::Build(const RegularTreeNode& root,
                                const std::unordered_map<std::string, uint16_t>& question_ids) {
  // Breadth first, yes child before no child; an empty child slot leaves its bit clear.
  std::vector<const RegularTreeNode*> order;
  std::vector<bool> bits;
  std::deque<const RegularTreeNode*> queue = {&root};
  while (!queue.empty()) {
    const RegularTreeNode* node = queue.front();
    queue.pop_front();
    bits.push_back(node != nullptr);
    if (node == nullptr) continue;
    order.push_back(node);
    if (order.size() > kMaxNodes) {
      FENRA_LOG_ERROR("[hmm decision tree] Tree of more than %d nodes", int{kMaxNodes});
      return false;
    }
    if (!node->IsLeaf()) {
      queue.push_back(node->yes());
      queue.push_back(node->no());
    } else {
      queue.push_back(nullptr);
      queue.push_back(nullptr);
    }
  }
  std::vector<char> values(2 * order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    const RegularTreeNode& node = *order[k];
    uint16_t value;
    if (node.IsLeaf()) {
      if (node.pdf >= kFirstInvalidPdf) {
        FENRA_LOG_ERROR("[hmm decision tree] PDF ID is too large. Use a bigger type for nodes");
        return false;
      }
      if (node.pdf <= 0) {
        FENRA_LOG_ERROR("[hmm decision tree] Invalid PDF for a leaf node");
        return false;
      }
      value = static_cast<uint16_t>(node.pdf);
    } else {
      if (node.number > 0) {
        FENRA_LOG_ERROR("[hmm decision tree] Invalid non-leaf node index");
        return false;
      }
      if (node.question() == nullptr) {
        FENRA_LOG_ERROR("[hmm decision tree] Missing question at non-leaf node");
        return false;
      }
      const auto id = question_ids.find(CompactQuestionKey(node.question()));
      if (id == question_ids.end()) {
        FENRA_LOG_ERROR("[hmm decision tree] Missing compact version of question \"%s\"",
                        node.QuestionName().c_str());
        return false;
      }
      value = id->second;
    }
    base::StoreLittleEndian(value, values.data() + 2 * k);
  }
  num_nodes_ = static_cast<uint16_t>(order.size());
  structure_ = RankedBitVector();
  structure_.Resize(2 * num_nodes_ + 1, false);
  for (size_t p = 0; p < bits.size() && p < structure_.size(); ++p) {
    if (bits[p]) structure_.Set(static_cast<uint32_t>(p));
  }
  structure_.BuildRanks();
  values_ = StoredBytes(values.data(), values.size());
  return true;
}

bool CompactDecisionTree::Check(
    const RegularTreeNode& root,
    const std::unordered_map<std::string, uint16_t>& question_ids) const {
  const int text_nodes = CountNodes(root);
  if (text_nodes != num_nodes_) {
    FENRA_LOG_ERROR("Number of nodes mismatch (%d <==> %d)", text_nodes, int{num_nodes_});
    return false;
  }
  std::string compact;
  for (std::vector<uint32_t> todo = {0}; !todo.empty();) {
    const uint32_t p = todo.back();
    todo.pop_back();
    const uint32_t k = structure_.Rank(p);
    if (HasChildren(k)) {
      compact += "NODE " + IntToString(value(k)) + " ";
      todo.push_back(2 * k + 2);
      todo.push_back(2 * k + 1);
    } else {
      compact += "LEAF " + IntToString(value(k)) + " ";
    }
  }
  if (compact != Describe(root, question_ids)) {
    FENRA_LOG_ERROR("Structural mismatch!");
    FENRA_LOG_ERROR("[hmm decision tree] Validation failed!");
    return false;
  }
  return true;
}

bool CompactDecisionTree::Evaluate(const CompactDecisionTreeQuestions& questions,
                                   FastSpecQueryBase& query, uint16_t* pdf) const {
  uint32_t k = 0;  // Validation keeps every rank below the node count and every walk downward.
  while (HasChildren(k)) {
    bool answer = false;
    for (uint16_t index : questions.patterns[value(k)]) {
      // The failed query and the failed question, as the checks of the walk word them.
      if (!query.Query(index, &answer)) {
        LOG(ERROR) << "Error: !(query_engine->Query(index, query_answer))";
        LOG(ERROR) << "Error: !(QuestionMatches( questions, q, spec, query_engine, &query_answer))";
        return false;
      }
      if (answer) break;
    }
    k = structure_.Rank(answer ? 2 * k + 1 : 2 * k + 2);
  }
  *pdf = value(k);
  return true;
}

bool CompactDecisionTree::Validate(int num_questions) const {
  const uint32_t bits = structure_.size();
  if (num_nodes_ == 0 || bits != 2u * num_nodes_ + 1 || !structure_.Get(0)) return false;
  if (structure_.Rank(bits - 1) + structure_.Get(bits - 1) != num_nodes_) return false;
  for (uint32_t p = 0; p < bits; ++p) {
    if (!structure_.Get(p)) continue;
    const uint32_t k = structure_.Rank(p);
    const bool yes = structure_.Get(2 * k + 1);
    if (yes != structure_.Get(2 * k + 2)) return false;  // A question has both answers.
    if (yes) {
      // Children stand after their parent, so every walk ends.
      if (2 * k + 1 <= p || value(k) >= num_questions) return false;
    } else if (value(k) == 0 || value(k) >= kFirstInvalidPdf) {
      return false;
    }
  }
  return true;
}

bool CompactDecisionTree::ReadMapped(tts::FileResource& file, int num_questions) {
  if (!structure_.ReadMapped(file) || !Read(file, &num_nodes_) ||
      !values_.Read(file, 2u * num_nodes_)) {
    return false;
  }
  return Validate(num_questions);
}

bool CompactDecisionTree::Write(tts::FileResource& file) const {
  return structure_.Write(file) && hmm::Write(file, num_nodes_) &&
         WriteBytes(file, values_.view().data(), values_.view().size());
}

bool CompactDecisionTreeRegistry::CompileQuestions(
    const RegularDecisionTreeRegistry& regular,
    std::unordered_map<std::string, uint16_t>* question_ids) {
  FENRA_LOG_INFO("[hmm decision tree] Questions: Assembling strings ...");
  // Ids in stream order, each stream's questions from the last read to the first. Streams share
  // a question only when its name and its patterns agree.
  std::vector<const PattMatchQuestion*> by_id;
  for (const auto& [type, set] : regular.sets()) {
    const auto& all = set->questions.all();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      const std::string key = CompactQuestionKey(it->get());
      if (question_ids->count(key) != 0) continue;
      if (by_id.size() >= kMaxTableSize) {
        FENRA_LOG_ERROR("Too many strings: Make string ID type larger");
        return false;
      }
      question_ids->emplace(key, static_cast<uint16_t>(by_id.size()));
      by_id.push_back(it->get());
    }
  }
  std::unordered_map<std::string, uint16_t> string_ids;
  questions_ = CompactDecisionTreeQuestions();
  for (const PattMatchQuestion* question : by_id) {
    if (question->patterns().size() > kMaxPatterns) {
      FENRA_LOG_ERROR("Question \"%s\" has more than %d patterns", question->Name().c_str(),
                      int{kMaxPatterns});
      return false;
    }
    std::vector<uint16_t> indices;
    for (const std::string& pattern : question->patterns()) {
      auto [id, added] = string_ids.emplace(pattern, questions_.strings.size());
      if (added) {
        if (questions_.strings.size() >= kMaxTableSize) {
          FENRA_LOG_ERROR("Too many strings: Make string ID type larger");
          return false;
        }
        questions_.strings.push_back(pattern);
      }
      indices.push_back(id->second);
    }
    questions_.patterns.push_back(std::move(indices));
  }
  FENRA_LOG_INFO("[hmm decision tree] Questions: Done.");
  // The tables store each string's length in a byte.
  FENRA_LOG_INFO("[hmm decision tree] Questions: Compiling buffer storage ...");
  for (const std::string& pattern : questions_.strings) {
    if (pattern.size() > kMaxStringLength) {
      FENRA_LOG_ERROR("String \"%s\" is too long (> %d bytes)", pattern.c_str(),
                      int{kMaxStringLength});
      return false;
    }
  }
  FENRA_LOG_INFO("[hmm decision tree] Questions: Buffer ready.");
  return true;
}

bool CompactDecisionTreeRegistry::Compile(const RegularDecisionTreeRegistry& regular) {
  FENRA_LOG_INFO("[hmm decision tree] Compiling compact decision trees ...");
  sets_.clear();
  encoding_.reset();
  std::unordered_map<std::string, uint16_t> question_ids;
  if (!CompileQuestions(regular, &question_ids)) {
    FENRA_LOG_ERROR("Failed to compile questions!");
    return false;
  }
  int total = 0;
  for (const auto& [type, regular_set] : regular.sets()) {
    CompactDecisionTreeSet& set = sets_[type];
    set.resize(regular_set->trees.size());
    for (size_t i = 0; i < set.size(); ++i) {
      const RegularTreeNode& root = *regular_set->trees[i]->root_node();
      if (!set[i].Build(root, question_ids)) {
        FENRA_LOG_ERROR("Failed to compile tree for state %d of stream %d", int(i), int(type));
        return false;
      }
      if (!set[i].Check(root, question_ids)) {
        FENRA_LOG_ERROR("Failed to validate compiled tree for state %d of stream %d", int(i),
                        int(type));
        return false;
      }
      ++total;
    }
  }
  PrepareQueries();
  FENRA_LOG_INFO("[hmm decision tree] Compiled %d trees.", total);
  return true;
}

uint32_t CompactDecisionTreeRegistry::EncodingSize() const {
  uint32_t size = 2 + 2 + 1;  // The string, question and stream counts.
  for (const std::string& text : questions_.strings) size += 1 + text.size();
  for (const auto& indices : questions_.patterns) size += 1 + 2 * indices.size();
  for (const auto& [type, set] : sets_) {
    size += 3;
    for (const CompactDecisionTree& tree : set) size += tree.SerializedSize();
  }
  return size;
}

bool CompactDecisionTreeRegistry::Save(tts::FileResource& file) const {
  const uint32_t size = EncodingSize();
  FENRA_LOG_INFO("[hmm decision tree] Encoding in %d bytes ...", int(size));
  bool ok = Write(file, size) && Write(file, static_cast<uint16_t>(questions_.strings.size()));
  for (const std::string& text : questions_.strings) {
    ok = ok && Write(file, static_cast<uint8_t>(text.size()));
  }
  for (const std::string& text : questions_.strings) {
    ok = ok && WriteBytes(file, text.data(), text.size());
  }
  ok = ok && Write(file, static_cast<uint16_t>(questions_.patterns.size()));
  for (const auto& indices : questions_.patterns) {
    ok = ok && Write(file, static_cast<uint8_t>(indices.size()));
  }
  for (const auto& indices : questions_.patterns) {
    for (uint16_t index : indices) ok = ok && Write(file, index);
  }
  ok = ok && Write(file, static_cast<uint8_t>(sets_.size()));
  for (const auto& [type, set] : sets_) {
    ok = ok && Write(file, static_cast<uint8_t>(type)) &&
         Write(file, static_cast<uint16_t>(set.size()));
    for (const CompactDecisionTree& tree : set) ok = ok && tree.Write(file);
  }
  return ok && WritePaddingAfter(file, size);
}

// The counts are held to what compilation can write, and every string index to the string table,
// so that a damaged section cannot have a question look up a string that is not there.
bool CompactDecisionTreeRegistry::ReadQuestions(tts::FileResource& file) {
  uint16_t num_strings;
  if (!Read(file, &num_strings) || num_strings > kMaxTableSize) return false;
  StoredBytes lengths;
  if (!lengths.Read(file, num_strings)) return false;
  questions_.strings.clear();
  for (uint16_t i = 0; i < num_strings; ++i) {
    StoredBytes text;
    if (!text.Read(file, static_cast<uint8_t>(lengths.view()[i]))) return false;
    questions_.strings.emplace_back(text.view());
  }
  uint16_t num_questions;
  if (!Read(file, &num_questions) || num_questions > kMaxTableSize) return false;
  StoredBytes counts;
  if (!counts.Read(file, num_questions)) return false;
  questions_.patterns.assign(num_questions, {});
  for (uint16_t q = 0; q < num_questions; ++q) {
    auto& indices = questions_.patterns[q];
    indices.resize(static_cast<uint8_t>(counts.view()[q]));
    for (uint16_t& index : indices) {
      if (!Read(file, &index) || index >= num_strings) return false;
    }
  }
  return true;
}

bool CompactDecisionTreeRegistry::Load(tts::FileResource& file) {
  sets_.clear();
  uint32_t size;
  if (!Read(file, &size)) {
    FENRA_LOG_ERROR("Failed to read encoding size");
    return false;
  }
  // In place when the file is in memory; otherwise a copy that the registry keeps.
  encoding_ = std::make_unique<StoredBytes>();
  if (!encoding_->Read(file, size) || !SkipPaddingIfNeeded(file, size)) {
    FENRA_LOG_ERROR("Failed to read encoding buffer");
    return false;
  }
  tts::MemoryFileResourceImpl block(encoding_->view().data(), size);
  if (!ReadQuestions(block)) {
    FENRA_LOG_ERROR("Failed to load memory mapped questions");
    return false;
  }
  uint8_t num_streams;
  if (!Read(block, &num_streams)) {
    FENRA_LOG_ERROR("Failed to read number of streams");
    return false;
  }
  for (int s = 0; s < num_streams; ++s) {
    uint8_t type;
    uint16_t num_trees;
    // A type that names no stream would be kept under a value that ModelType does not have.
    if (!Read(block, &type) || type > kModelSupraSegmental) {
      FENRA_LOG_ERROR("Failed to read stream ID");
      return false;
    }
    if (!Read(block, &num_trees)) {
      FENRA_LOG_ERROR("Failed to read number of trees");
      return false;
    }
    CompactDecisionTreeSet set(num_trees);
    for (CompactDecisionTree& tree : set) {
      if (!tree.ReadMapped(block, static_cast<int>(questions_.patterns.size()))) {
        FENRA_LOG_ERROR("Failed to read tree");
        return false;
      }
    }
    sets_.emplace(static_cast<ModelType>(type), std::move(set));  // The first set stays.
  }
  if (block.tell() != size) {
    FENRA_LOG_ERROR(
        "[hmm decision tree] Integrity check failed: Encoding size is %d bytes, but read %d "
        "bytes.",
        int(size), int(block.tell()));
    return false;
  }
  PrepareQueries();
  return true;
}

void CompactDecisionTreeRegistry::PrepareQueries() {
  std::vector<std::string_view> strings(questions_.strings.begin(), questions_.strings.end());
  query_data_.Initialize(strings);
}

const CompactDecisionTreeSet* CompactDecisionTreeRegistry::Find(ModelType type) const {
  const auto found = sets_.find(type);
  return found == sets_.end() ? nullptr : &found->second;
}

bool CompactDecisionTreeRegistry::Query(const CompactDecisionTreeSet& set, int state,
                                        FastSpecQueryBase& query, uint16_t* pdf) const {
  // A negative state is refused as well: it would index before the first tree.
  if (state < 0 || state >= static_cast<int>(set.size())) {
    FENRA_LOG_ERROR("[hmm decision tree] Invalid state ID %d (models have %d states)", state,
                    static_cast<int>(set.size()));
    return false;
  }
  return set[state].Evaluate(questions_, query, pdf);
}

}  // namespace speech::fenra::hmm
