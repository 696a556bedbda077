#include "vocalis/japanese/kiru/louds_trie.h"

#include <algorithm>

#include "base/bytes.h"
#include "vocalis/japanese/kiru/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "ime/kiru/storage/louds/louds_trie"

namespace speech::kiru {
namespace {

constexpr size_t kHeaderSize = 16;

int32_t ReadInt32(const uint8_t* bytes) { return base::LoadLittleEndian<int32_t>(bytes); }

}  // namespace

bool LoudsTrie::Open(const uint8_t* image, size_t size) {
  if (size < kHeaderSize) {
    KIRU_LOG(ERROR) << "the trie image is shorter than its header";
    return false;
  }
  const int32_t louds_length = ReadInt32(image);
  const int32_t terminal_length = ReadInt32(image + 4);
  const int32_t num_character_bits = ReadInt32(image + 8);
  const int32_t edge_character_size = ReadInt32(image + 12);
  if (num_character_bits != 8 || edge_character_size <= 0) {
    KIRU_LOG(ERROR) << "a trie of " << num_character_bits << "-bit characters and "
                    << edge_character_size << " edges";
    return false;
  }
  if (louds_length < 0 || terminal_length < 0 || louds_length % 4 != 0 ||
      terminal_length % 4 != 0) {
    KIRU_LOG(ERROR) << "trie bit vectors of " << louds_length << " and " << terminal_length
                    << " bytes are not whole 32-bit words";
    return false;
  }
  if (uint64_t{kHeaderSize} + uint64_t(louds_length) + uint64_t(terminal_length) +
          uint64_t(edge_character_size) >
      size) {
    KIRU_LOG(ERROR) << "the trie runs past its image";
    return false;
  }
  louds_bits_.Init(image + kHeaderSize, louds_length);
  terminal_bits_.Init(image + kHeaderSize + louds_length, terminal_length);
  edge_characters_ = image + kHeaderSize + louds_length + terminal_length;
  edge_count_ = edge_character_size;
  return true;
}

bool LoudsTrie::MoveToChild(uint8_t c, Node* node) const {
  const size_t n = node->node_id;
  for (size_t p = louds_bits_.Select0(n) + 1; p < louds_bits_.bit_count() && louds_bits_.Get(p);
       ++p) {
    const size_t child = p - n + 1;
    if (child - 1 >= edge_count_) return false;
    if (edge_characters_[child - 1] == c) {
      *node = {child, p};
      return true;
    }
  }
  return false;
}

bool LoudsTrie::RestoreKeyString(size_t key_id, std::string* key) const {
  key->clear();
  const size_t terminal = terminal_bits_.Select1(key_id + 1);
  if (terminal >= terminal_bits_.bit_count()) return false;
  size_t c = terminal + 1;
  size_t p = louds_bits_.Select1(c);
  while (c != kRootNode) {
    // Tree bit p is the edge into node c, so p - c + 1 counts the 0s before it: the parent.
    if (p >= louds_bits_.bit_count() || c - 1 >= edge_count_ || key->size() == kMaxKeyLength) {
      return false;
    }
    key->push_back(static_cast<char>(edge_characters_[c - 1]));
    c = p - c + 1;
    p = louds_bits_.Select1(c);
  }
  std::reverse(key->begin(), key->end());
  return true;
}

int64_t LoudsTrie::ExactSearch(const std::string& key) const {
  Node node;
  for (const char c : key) {
    if (!MoveToChild(static_cast<uint8_t>(c), &node)) return -1;
  }
  return IsTerminal(node) ? static_cast<int64_t>(KeyId(node)) : -1;
}

}  // namespace speech::kiru
