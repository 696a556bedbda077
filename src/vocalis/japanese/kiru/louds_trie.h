// A trie of byte strings in the level-order unary degree sequence form, used in place.
//
// Image, little-endian: int32 byte length A of the tree bits, int32 byte length B of the terminal
// bits, int32 bits per edge character (8), int32 number of edge characters, then the tree bits,
// the terminal bits and the edge characters. Nodes count from 1, the root, in breadth-first
// order; the tree bits are 1 0 for the root's parent, then for each node a 1 per child and a 0.
// Byte c - 1 of the edge characters leads to node c; terminal bit c - 1 marks a whole key, whose
// id is the number of terminal nodes before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vocalis/japanese/kiru/bit_vector_index.h"

namespace speech::kiru {

class LoudsTrie {
 public:
  static constexpr int kRootNode = 1;
  static constexpr size_t kMaxKeyLength = 256;

  // A position in the trie: a node and where its first child's bit lies.
  struct Node {
    size_t node_id = kRootNode;
    size_t edge_bit = 0;  // the tree bit of the edge into this node; 0 for the root
  };

  // The image must outlive the trie. A header that breaks the form, or lengths beyond `size`, are
  // logged and fail.
  bool Open(const uint8_t* image, size_t size);

  // The number of keys, whose ids are 0 to key_count() - 1.
  size_t key_count() const { return terminal_bits_.Rank1(terminal_bits_.bit_count()); }

  // Steps from `node` along the edge labelled `c`; false, leaving it, when there is none.
  bool MoveToChild(uint8_t c, Node* node) const;

  bool IsTerminal(const Node& node) const {
    return node.node_id - 1 < terminal_bits_.bit_count() && terminal_bits_.Get(node.node_id - 1);
  }
  // The key id of a terminal node.
  size_t KeyId(const Node& node) const { return terminal_bits_.Rank1(node.node_id - 1); }

  // The bytes of key `key_id`; false for an id the trie does not have.
  bool RestoreKeyString(size_t key_id, std::string* key) const;

  // The id of `key`, or -1.
  int64_t ExactSearch(const std::string& key) const;

 private:
  SimpleSuccinctBitVectorIndex louds_bits_;
  SimpleSuccinctBitVectorIndex terminal_bits_;
  const uint8_t* edge_characters_ = nullptr;
  size_t edge_count_ = 0;
};

}  // namespace speech::kiru
