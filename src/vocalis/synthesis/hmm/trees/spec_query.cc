#include "vocalis/synthesis/hmm/trees/spec_query.h"

#include <algorithm>

#include "base/logging.h"

namespace speech::fenra::hmm {

void SpecQueryData::Initialize(const std::vector<std::string_view>& strings) {
  patterns_.clear();
  for (std::string_view text : strings) {
    if (!text.empty() && text.front() == '*') text.remove_prefix(1);
    if (!text.empty() && text.back() == '*') text.remove_suffix(1);
    patterns_.emplace_back(text);
  }
  BuildTrie();
}

void SpecQueryData::Initialize(const std::set<std::string>& collected_questions) {
  patterns_.clear();
  for (const std::string& text : collected_questions) {
    std::string& pattern = patterns_.emplace_back(text);
    pattern.erase(std::remove(pattern.begin(), pattern.end(), '*'), pattern.end());
  }
  BuildTrie();
}

void SpecQueryData::BuildTrie() {
  nodes_.assign(1, Node());
  for (size_t i = 0; i < patterns_.size(); ++i) {
    if (patterns_[i].empty()) continue;
    int node = 0;
    for (char c : patterns_[i]) {
      auto found = nodes_[node].children.find(c);
      if (found == nodes_[node].children.end()) {
        nodes_.emplace_back();
        found = nodes_[node].children.emplace(c, static_cast<int>(nodes_.size()) - 1).first;
      }
      node = found->second;
    }
    nodes_[node].ends.push_back(static_cast<uint16_t>(i));
  }
}

bool TrieSpecQuery::QueryPattern(const std::string& pattern, bool* answer) {
  LOG(ERROR) << "Error: !(false)";
  return false;
}

// Every character starts a new partial match at the root; each match moves on or dies.
bool TrieSpecQuery::Prepare(const std::string& label) {
  answers_.assign(data_->patterns_.size(), false);
  cursors_.clear();
  for (char c : label) {
    cursors_.push_back(0);
    next_cursors_.clear();
    for (int node : cursors_) {
      const auto& children = data_->nodes_[node].children;
      const auto child = children.find(c);
      if (child == children.end()) continue;
      for (uint16_t pattern : data_->nodes_[child->second].ends) answers_[pattern] = true;
      next_cursors_.push_back(child->second);
    }
    cursors_.swap(next_cursors_);
  }
  return true;
}

// An index beyond the patterns (which the callers never pass) answers no rather than reading past
// the answers.
bool TrieSpecQuery::Query(int index, bool* answer) {
  *answer = index >= 0 && index < static_cast<int>(answers_.size()) && answers_[index];
  return true;
}

}  // namespace speech::fenra::hmm
