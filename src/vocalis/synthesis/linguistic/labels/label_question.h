// The questions that HMM decision trees ask of a label: glob patterns, any of which may match the
// whole label. "*" stands for any run of characters and "?" for one; the rest is matched byte for
// byte.
#pragma once

#include <string>
#include <vector>

#include "vocalis/synthesis/common/decision_tree.h"

namespace speech::fenra::hmm {

// Whether the pattern matches the whole text. The usual form, a text between two stars, is a
// substring search.
bool PattMatch(const char* text, const char* pattern);

// The general matcher from text position `text` and pattern position `pattern`. Stars absorb at
// most `limit` - `depth` characters in all, which keeps the search inside the text.
bool GlobMatch(const char* text, const char* pattern, int depth, int limit);

// A label; the text must outlive it.
class PattMatchPredictee : public Predictee {
 public:
  explicit PattMatchPredictee(const std::string* label) : label_(label) {}
  const std::string& label() const { return *label_; }

 private:
  const std::string* label_;
};

class PattMatchQuestion : public QuestionBase {
 public:
  void set_name(std::string name) { name_ = std::move(name); }
  void AddPattern(std::string pattern) { patterns_.push_back(std::move(pattern)); }
  const std::vector<std::string>& patterns() const { return patterns_; }

  // True at the first pattern that matches; false for a question without patterns. The
  // predictee must be a PattMatchPredictee.
  bool Answer(const Predictee& predictee) const override;
  std::string Name() const override { return name_; }

 private:
  std::string name_;
  std::vector<std::string> patterns_;
};

}  // namespace speech::fenra::hmm
