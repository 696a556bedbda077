#include "tests/support/kiru_image/kiru_image_writer.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "base/bytes.h"
#include "vocalis/japanese/kiru/dictionary_file_codec.h"
#include "vocalis/japanese/kiru/reverse_codec.h"

namespace test_support {
namespace {

void AppendBigEndian32(uint32_t value, std::string* out) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}

void AppendBigEndian16(uint16_t value, std::string* out) {
  out->push_back(static_cast<char>(value >> 8));
  out->push_back(static_cast<char>(value));
}

void AppendCString(const std::string& text, std::string* out) {
  out->append(text);
  out->push_back('\0');
}

void AppendStringIds(const StringIds& table, std::string* out) {
  AppendBigEndian32(table.size(), out);
  for (const auto& [text, id] : table) {
    AppendCString(text, out);
    AppendBigEndian16(id, out);
  }
}

void AppendInt32(int32_t value, std::string* out) { base::AppendLittleEndian(value, out); }
void AppendUint16(uint16_t value, std::string* out) { base::AppendLittleEndian(value, out); }

}  // namespace

AlignedImage::AlignedImage(const std::string& bytes)
    : words_((bytes.size() + 7) / 8 + 1), size_(bytes.size()) {
  memcpy(words_.data(), bytes.data(), bytes.size());
}

std::string PackBits(const std::vector<bool>& bits) {
  std::string bytes((bits.size() + 31) / 32 * 4, '\0');
  for (size_t k = 0; k < bits.size(); ++k) {
    if (bits[k]) bytes[k / 8] = static_cast<char>(bytes[k / 8] | (1 << (k % 8)));
  }
  return bytes;
}

std::string WriteLoudsTrie(const std::vector<std::string>& keys, std::map<std::string, int>* ids) {
  struct TrieNode {
    std::map<uint8_t, int> children;
    bool terminal = false;
    std::string key;
  };
  std::vector<TrieNode> nodes(1);
  for (const std::string& key : keys) {
    int at = 0;
    for (const char c : key) {
      const auto found = nodes[at].children.find(static_cast<uint8_t>(c));
      if (found != nodes[at].children.end()) {
        at = found->second;
        continue;
      }
      nodes.emplace_back();
      nodes[at].children[static_cast<uint8_t>(c)] = nodes.size() - 1;
      at = nodes.size() - 1;
    }
    nodes[at].terminal = true;
    nodes[at].key = key;
  }
  std::vector<bool> louds = {true, false};
  std::vector<bool> terminal;
  std::string edges;
  std::deque<std::pair<int, uint8_t>> queue = {{0, 0}};
  int key_id = 0;
  while (!queue.empty()) {
    const auto [node, edge] = queue.front();
    queue.pop_front();
    edges.push_back(static_cast<char>(edge));
    terminal.push_back(nodes[node].terminal);
    if (nodes[node].terminal && ids) (*ids)[nodes[node].key] = key_id;
    key_id += nodes[node].terminal;
    for (const auto& [c, child] : nodes[node].children) {
      louds.push_back(true);
      queue.push_back({child, c});
    }
    louds.push_back(false);
  }
  const std::string louds_bytes = PackBits(louds);
  const std::string terminal_bytes = PackBits(terminal);
  std::string image;
  AppendInt32(louds_bytes.size(), &image);
  AppendInt32(terminal_bytes.size(), &image);
  AppendInt32(8, &image);
  AppendInt32(edges.size(), &image);
  return image + louds_bytes + terminal_bytes + edges;
}

std::string WriteBitVectorBasedArray(const std::vector<std::string>& elements, int base, int step) {
  std::vector<bool> bits;
  std::string data;
  for (const std::string& element : elements) {
    bits.push_back(false);
    for (size_t extra = base; extra < element.size(); extra += step) bits.push_back(true);
    data += element;
  }
  const std::string index = PackBits(bits);
  std::string image;
  AppendInt32(index.size(), &image);
  AppendInt32(base, &image);
  AppendInt32(step, &image);
  AppendInt32(0, &image);
  return image + index + data;
}

std::string WriteConnector(const std::vector<int>& defaults,
                           const std::vector<std::vector<int>>& costs, int resolution) {
  const size_t size = defaults.size();
  std::string image;
  AppendUint16(0xCDAB, &image);
  AppendUint16(resolution, &image);
  AppendUint16(size, &image);
  AppendUint16(size, &image);
  for (const int cost : defaults) AppendUint16(cost, &image);
  if (size % 2) AppendUint16(0, &image);
  const size_t chunks = (size + 7) / 8;
  for (size_t r = 0; r < size; ++r) {
    std::vector<bool> chunk_bits(chunks);
    std::vector<bool> compact_bits;
    std::string values;
    for (size_t chunk = 0; chunk < chunks; ++chunk) {
      for (size_t l = 8 * chunk; l < std::min(size, 8 * chunk + 8); ++l) {
        chunk_bits[chunk] = chunk_bits[chunk] || costs[r][l] != defaults[r];
      }
      if (!chunk_bits[chunk]) continue;
      for (size_t l = 8 * chunk; l < 8 * chunk + 8; ++l) {
        const bool stored = l < size && costs[r][l] != defaults[r];
        compact_bits.push_back(stored);
        if (!stored) continue;
        if (resolution == 1) {
          AppendUint16(costs[r][l], &values);
        } else {
          const int cost = costs[r][l] == 30000 * resolution ? 255 : costs[r][l] / resolution;
          values.push_back(static_cast<char>(cost));
        }
      }
    }
    values.resize((values.size() + 3) / 4 * 4, '\0');
    const std::string compact = PackBits(compact_bits);
    AppendUint16(compact.size(), &image);
    AppendUint16(values.size(), &image);
    image += PackBits(chunk_bits) + compact + values;
  }
  return image;
}

std::string WriteDatasetImage(const DatasetContents& contents) {
  std::string out;
  AppendBigEndian32(contents.dictionary.size(), &out);
  out += contents.dictionary;
  out.resize((out.size() + 3) / 4 * 4, '\0');
  AppendBigEndian32(contents.connection.size(), &out);
  out += contents.connection;
  AppendBigEndian32(contents.pos_strings.size(), &out);
  for (const std::string& pos : contents.pos_strings) AppendCString(pos, &out);
  AppendBigEndian32(contents.rule_ids.size(), &out);
  for (const uint16_t id : contents.rule_ids) AppendBigEndian16(id, &out);
  AppendBigEndian32(contents.range_lists.size(), &out);
  for (const auto& list : contents.range_lists) {
    AppendBigEndian32(list.size(), &out);
    for (const auto& [lower, upper] : list) {
      AppendBigEndian16(lower, &out);
      AppendBigEndian16(upper, &out);
    }
  }
  AppendBigEndian32(contents.counter_suffixes.size(), &out);
  for (const auto& [key, value] : contents.counter_suffixes) {
    AppendCString(key, &out);
    AppendCString(value, &out);
  }
  AppendBigEndian32(contents.readings.size(), &out);
  for (const std::string& reading : contents.readings) AppendCString(reading, &out);
  AppendStringIds(contents.big_units, &out);
  AppendStringIds(contents.small_units, &out);
  AppendBigEndian32(contents.sound_changes.size(), &out);
  for (const auto& [key, value] : contents.sound_changes) {
    AppendBigEndian32(key, &out);
    AppendBigEndian32(value, &out);
  }
  AppendStringIds(contents.digits, &out);
  AppendStringIds(contents.counters, &out);
  return out;
}

namespace {

std::string EncodedSurface(const speech::kiru::ReverseDictionaryCodec& codec,
                           const DictionaryEntry& entry) {
  if (!entry.encoded_surface.empty()) return entry.encoded_surface;
  std::string encoded;
  codec.EncodeValue(entry.surface, &encoded);
  return encoded;
}

}  // namespace

std::string WriteSystemDictionary(const std::vector<DictionaryEntry>& entries) {
  const speech::kiru::ReverseDictionaryCodec codec;
  std::vector<std::string> surfaces;
  std::vector<std::string> readings;
  std::map<std::pair<uint16_t, uint16_t>, int> pos_counts;
  for (const DictionaryEntry& entry : entries) {
    std::string encoded = EncodedSurface(codec, entry);
    if (std::find(surfaces.begin(), surfaces.end(), encoded) == surfaces.end()) {
      surfaces.push_back(encoded);
    }
    codec.EncodeKey(entry.reading, &encoded);
    if (std::find(readings.begin(), readings.end(), encoded) == readings.end()) {
      readings.push_back(encoded);
    }
    ++pos_counts[{entry.lid, entry.rid}];
  }
  std::map<std::pair<uint16_t, uint16_t>, int> frequent;
  std::string frequent_pos;
  for (const auto& [pos, count] : pos_counts) {
    if (count < 2) continue;
    frequent[pos] = frequent.size();
    base::AppendLittleEndian(uint32_t{pos.first} << 16 | pos.second, &frequent_pos);
  }

  // A section cannot be empty: its length 0 would end the file.
  if (frequent_pos.empty()) base::AppendLittleEndian(uint32_t{0}, &frequent_pos);

  std::map<std::string, int> key_ids;
  std::map<std::string, int> value_ids;
  const std::string key_trie = WriteLoudsTrie(surfaces, &key_ids);
  const std::string value_trie = WriteLoudsTrie(readings, &value_ids);
  std::vector<std::vector<speech::kiru::TokenInfo>> lists(surfaces.size());
  for (const DictionaryEntry& entry : entries) {
    std::string encoded = EncodedSurface(codec, entry);
    auto& list = lists[key_ids[encoded]];
    speech::kiru::TokenInfo token;
    codec.EncodeKey(entry.reading, &encoded);
    token.value_id = value_ids[encoded];
    token.cost = entry.cost;
    token.crammed_cost = entry.cost % 256 == 0;
    token.lid = entry.lid;
    token.rid = entry.rid;
    token.has_accent = entry.accent >= 0;
    token.accent_type = std::max(entry.accent, 0);
    const auto found = frequent.find({entry.lid, entry.rid});
    if (!list.empty() && list.back().lid == entry.lid && list.back().rid == entry.rid) {
      token.pos_type = speech::kiru::TokenInfo::kSameAsPrevPos;
    } else if (found != frequent.end()) {
      token.pos_type = speech::kiru::TokenInfo::kFrequentPos;
      token.id_in_frequent_pos_map = found->second;
    }
    list.push_back(token);
  }
  std::vector<std::string> token_bytes;
  for (const auto& list : lists) {
    token_bytes.emplace_back();
    codec.EncodeTokens(list, &token_bytes.back());
  }
  const std::string tokens = WriteBitVectorBasedArray(token_bytes, 1, 1);
  return speech::kiru::DictionaryFileCodec().WriteSections(
      {{"key", key_trie}, {"value", value_trie}, {"tokens", tokens}, {"freq_pos", frequent_pos}});
}

}  // namespace test_support
