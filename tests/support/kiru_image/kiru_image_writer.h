// Writes the images that the Japanese tokenizer reads, for tests: nothing in the system makes
// them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// A copy of bytes at an address that is a multiple of 8, as the tokenizer needs.
class AlignedImage {
 public:
  explicit AlignedImage(const std::string& bytes);
  const char* data() const { return reinterpret_cast<const char*>(words_.data()); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(words_.data()); }
  size_t size() const { return size_; }

 private:
  std::vector<uint64_t> words_;
  size_t size_;
};

// Bits packed 8 to a byte, low bit first, padded with 0s to whole 32-bit words.
std::string PackBits(const std::vector<bool>& bits);

// A trie image of distinct keys; `key_ids` receives the id the trie gives each key.
std::string WriteLoudsTrie(const std::vector<std::string>& keys,
                           std::map<std::string, int>* key_ids = nullptr);

// An array image of elements whose lengths are `base` plus a multiple of `step`.
std::string WriteBitVectorBasedArray(const std::vector<std::string>& elements, int base, int step);

// A connection matrix image; a cell equal to its row's default is left out. With a resolution
// other than 1 each stored cost is divided by it and must fit in a byte, 255 standing for 30000.
std::string WriteConnector(const std::vector<int>& defaults,
                           const std::vector<std::vector<int>>& costs, int resolution);

using StringIds = std::vector<std::pair<std::string, uint16_t>>;

struct DatasetContents {
  std::string dictionary;
  std::string connection;
  std::vector<std::string> pos_strings;
  std::vector<uint16_t> rule_ids;
  std::vector<std::vector<std::pair<uint16_t, uint16_t>>> range_lists;
  std::vector<std::pair<std::string, std::string>> counter_suffixes;
  std::vector<std::string> readings;
  StringIds big_units;
  StringIds small_units;
  std::vector<std::pair<uint32_t, uint32_t>> sound_changes;
  StringIds digits;
  StringIds counters;
};

std::string WriteDatasetImage(const DatasetContents& contents);

struct DictionaryEntry {
  std::string surface;
  std::string reading;
  int cost = 0;
  uint16_t lid = 0;
  uint16_t rid = 0;
  int accent = -1;  // none
  // When set, the key trie's bytes in place of the surface's encoding, which may then be ones
  // that no text encodes to.
  std::string encoded_surface;
};

// A dictionary file of the entries, a surface's tokens in the order given. It uses every token
// form: a POS pair that occurs twice or more is frequent, a token with the POS of the one before
// it says so, and a cost that is a multiple of 256 takes one byte.
std::string WriteSystemDictionary(const std::vector<DictionaryEntry>& entries);

}  // namespace test_support
