// The decision trees that HMM voices ship: each tree a level-order bit string with one 16-bit
// value per node, every question a list of indices into one table of pattern strings, and a whole
// voice's trees one block that is used in place when the voice file is in memory. Questions are
// answered by a TrieSpecQuery prepared once per label, so a walk costs one rank and one look-up a
// level.
//
// The structure bits: bit 0 is the root; node k (counted in level order, yes child first) has its
// yes child at position 2k + 1 and its no child at 2k + 2, a set bit where a node stands. Node k
// is the number of set bits before its position. A leaf's value is its PDF index (1 .. 0xFFFD), a
// question node's the question's index.
//
// Stored, little-endian: u32 size S of what follows up to the padding; u16 string count, a u8
// length per string, the strings; u16 question count, a u8 pattern count per question, the u16
// string indices of every question; u8 stream count, then per stream its u8 model type, u16 tree
// count and the trees (the ranked bit vector, u16 node count, the u16 values); zeros to a
// multiple of 4.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/storage/ranked_bit_vector.h"
#include "vocalis/storage/stored_bytes.h"
#include "vocalis/synthesis/hmm/streams/model_type.h"
#include "vocalis/synthesis/hmm/trees/regular_tree.h"
#include "vocalis/synthesis/hmm/trees/spec_query.h"

namespace speech::fenra::hmm {

// The pattern strings, and per question the indices of its strings. A question holds when any of
// its strings occurs in the label; one without strings never holds.
struct CompactDecisionTreeQuestions {
  std::vector<std::string> strings;
  std::vector<std::vector<uint16_t>> patterns;
};

// What tells one question from another in the compact tables: its name and its patterns. Streams
// may ask different patterns under one name; keyed by the name alone, the trees of every stream
// after the first would ask the first stream's patterns and select the wrong densities.
std::string CompactQuestionKey(const QuestionBase* question);

class CompactDecisionTree {
 public:
  // From a text tree whose questions (by CompactQuestionKey) have the given indices. False, after
  // an ERROR line, on a leaf whose PDF index does not fit, a question node without a known
  // question, or a tree of more than 65535 nodes.
  bool Build(const RegularTreeNode& root,
             const std::unordered_map<std::string, uint16_t>& question_ids);

  // Whether this tree has the shape, questions and leaves of the text tree.
  bool Check(const RegularTreeNode& root,
             const std::unordered_map<std::string, uint16_t>& question_ids) const;

  // The leaf's PDF index; `query` was prepared with the label.
  bool Evaluate(const CompactDecisionTreeQuestions& questions, FastSpecQueryBase& query,
                uint16_t* pdf) const;

  // Reads in place from a file in memory, which must outlive the tree. False when the shape is
  // not that of a tree of full nodes, or a value is out of range for its node.
  bool ReadMapped(tts::FileResource& file, int num_questions);
  bool Write(tts::FileResource& file) const;
  uint32_t SerializedSize() const { return structure_.SerializedSize() + 2 + 2 * num_nodes_; }

  int num_nodes() const { return num_nodes_; }
  uint16_t value(uint32_t node) const {
    return base::LoadLittleEndian<uint16_t>(values_.view().data() + 2 * node);
  }
  const RankedBitVector& structure() const { return structure_; }

 private:
  bool HasChildren(uint32_t node) const { return structure_.Get(2 * node + 1); }
  bool Validate(int num_questions) const;

  RankedBitVector structure_;
  uint16_t num_nodes_ = 0;
  StoredBytes values_;  // num_nodes_ little-endian u16, owned or in the file.
};

using CompactDecisionTreeSet = std::vector<CompactDecisionTree>;  // Index: the state.

class CompactDecisionTreeRegistry {
 public:
  // Gathers every question and pattern string of the text trees and builds every tree. False,
  // after an ERROR line, when a table outgrows its format: 0xFFFF questions or strings, a string
  // of more than 254 bytes, a question of more than 255 patterns.
  bool Compile(const RegularDecisionTreeRegistry& regular);

  bool Save(tts::FileResource& file) const;

  // Reads the block at the file's position, in place when the file is in memory (it must then
  // outlive the registry), and prepares the queries. False, after an ERROR line, on a block that
  // is short, inconsistent, or refers to questions, strings or nodes it does not hold.
  bool Load(tts::FileResource& file);

  // Null for a stream without trees.
  const CompactDecisionTreeSet* Find(ModelType type) const;
  const std::map<ModelType, CompactDecisionTreeSet>& sets() const { return sets_; }
  const CompactDecisionTreeQuestions& questions() const { return questions_; }
  // The patterns that a TrieSpecQuery over this registry looks for.
  const SpecQueryData& query_data() const { return query_data_; }

  // The PDF index that the tree of `state` gives the label prepared in `query`.
  bool Query(const CompactDecisionTreeSet& set, int state, FastSpecQueryBase& query,
             uint16_t* pdf) const;

 private:
  // The question ids are the compiler's working table, kept only while compiling: the tables
  // that the trees are then asked with hold their own copies of the strings and indices.
  bool CompileQuestions(const RegularDecisionTreeRegistry& regular,
                        std::unordered_map<std::string, uint16_t>* question_ids);
  bool ReadQuestions(tts::FileResource& file);
  void PrepareQueries();
  uint32_t EncodingSize() const;

  std::map<ModelType, CompactDecisionTreeSet> sets_;
  CompactDecisionTreeQuestions questions_;
  SpecQueryData query_data_;
  // What the loaded trees point into. The block's stored size is checked against what Load
  // read, and Save computes it anew (EncodingSize), so it is not kept.
  std::unique_ptr<StoredBytes> encoding_;
};

}  // namespace speech::fenra::hmm
