// Answers, for one context label at a time, which of a voice's pattern strings occur in it. The
// patterns go into a character trie once; preparing a label scans it once, after which asking
// about a pattern reads one bit. Patterns match as plain substrings: the stars of a stored pattern
// are dropped.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace speech::fenra::hmm {

// The patterns of one tree registry, shared read-only by every query over it.
class SpecQueryData {
 public:
  // From a compact string table: pattern i is strings[i] without one leading and one trailing
  // '*'. A pattern that is empty then, such as "*", never matches. Two strings that become equal
  // so (as "*-a+*" and "-a+*") ask the same question, and both are marked wherever it holds: a
  // question must not turn false because another one shares its text.
  void Initialize(const std::vector<std::string_view>& strings);
  // From a collection of distinct strings: the patterns are the strings with every '*' removed,
  // numbered in the collection's order. Empty and equal patterns are treated as above.
  void Initialize(const std::set<std::string>& collected_questions);

  int num_patterns() const { return static_cast<int>(patterns_.size()); }

 private:
  friend class TrieSpecQuery;

  // Builds the trie over patterns_.
  void BuildTrie();

  struct Node {
    std::map<char, int> children;  // Indices into nodes_.
    std::vector<uint16_t> ends;    // Every pattern that ends here, equal ones included.
  };

  std::vector<std::string> patterns_;  // Their count is the trie's pattern count.
  // The pattern trie, nodes_[0] its root; the matcher's state is the cursors of each query.
  std::vector<Node> nodes_;
};

// The interface that compact tree walks ask.
class FastSpecQueryBase {
 public:
  virtual ~FastSpecQueryBase() = default;
  // Called once per label before its queries. True.
  virtual bool Prepare(const std::string& label) = 0;
  // Whether the pattern given as text occurs in the label, for engines that keep their patterns
  // as text. False when the engine answers only by index.
  virtual bool QueryPattern(const std::string& pattern, bool* answer) = 0;
  // Whether pattern `index`, which must be below the pattern count, occurs in the label. True.
  virtual bool Query(int index, bool* answer) = 0;
};

// One per synthesis; the data must outlive it.
class TrieSpecQuery : public FastSpecQueryBase {
 public:
  explicit TrieSpecQuery(const SpecQueryData* data) : data_(data) {}

  bool Prepare(const std::string& label) override;
  // Logs "Error: !(false)" and fails: the trie knows its patterns only by index.
  bool QueryPattern(const std::string& pattern, bool* answer) override;
  bool Query(int index, bool* answer) override;

 private:
  const SpecQueryData* data_;
  std::vector<int> cursors_;  // The trie nodes of the partial matches still alive.
  std::vector<int> next_cursors_;
  std::vector<bool> answers_;
};

}  // namespace speech::fenra::hmm
