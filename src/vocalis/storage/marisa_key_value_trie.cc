#include "vocalis/storage/marisa_key_value_trie.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {

void MarisaKeyValueTrie::Add(std::string key, uint32_t value) {
  keys_.Add(std::move(key));
  pending_values_.push_back(value);
}

bool MarisaKeyValueTrie::Build(int configuration) {
  if (pending_values_.empty()) return true;
  if (!keys_.Build(configuration)) return false;
  std::vector<uint32_t> values_by_id(keys_.Size());
  for (size_t i = 0; i < pending_values_.size(); ++i) {
    const std::string& key = keys_.pending_keys()[i];
    uint32_t id;
    if (!keys_.Find(key, &id)) {
      FENRA_LOG_ERROR("Failed to find key \"%s\"", key.c_str());
      return false;
    }
    values_by_id[id] = pending_values_[i];
  }
  values_ = ShrunkArrayStorage(values_by_id);
  return true;
}

bool MarisaKeyValueTrie::CopyFrom(const MarisaKeyValueTrie& other, int configuration) {
  if (other.Size() == 0) return true;
  for (int id = 0; id < other.Size(); ++id) {
    std::string key;
    if (!other.KeyOf(id, &key)) {
      FENRA_LOG_ERROR("Failed to restore key for ID %d", id);
      return false;
    }
    uint32_t value;
    if (!other.values_.Get(id, &value)) {
      FENRA_LOG_ERROR("Failed to get value for key \"%s\"", key.c_str());
      return false;
    }
    Add(std::move(key), value);
  }
  return Build(configuration);
}

bool MarisaKeyValueTrie::Read(tts::FileResource& file) {
  MarisaKeyValueTrie loaded;
  const bool valid = loaded.ReadParts(file);
  *this = valid ? std::move(loaded) : MarisaKeyValueTrie();
  return valid;
}

bool MarisaKeyValueTrie::ReadParts(tts::FileResource& file) {
  uint32_t total_size;
  if (!ReadField(file, &total_size)) {
    FENRA_LOG_ERROR("Failed to read total container size");
    return false;
  }
  if (!keys_.Read(file)) {
    FENRA_LOG_ERROR("Failed to load trie!");
    return false;
  }
  // Values that do not cover every key id would have a lookup read past the coded words.
  if (!values_.Read(file) || !(values_.empty() || values_.Holds(keys_.Size()))) {
    FENRA_LOG_ERROR("Failed to read values");
    return false;
  }
  // Each part consumes exactly its serialised size, so this is the count of bytes read.
  if (total_size != SerializedSize()) {
    FENRA_LOG_ERROR("Corrupt trie structure: Expected %d bytes, got %d!", total_size,
                    SerializedSize());
    return false;
  }
  return true;
}

bool MarisaKeyValueTrie::Write(tts::FileResource& file) const {
  if (!WriteField(file, SerializedSize())) {
    FENRA_LOG_ERROR("Failed to write total structure size");
    return false;
  }
  if (!keys_.Write(file)) {
    FENRA_LOG_ERROR("Failed to save trie!");
    return false;
  }
  if (!values_.Write(file)) {
    FENRA_LOG_ERROR("Failed to write trie values");
    return false;
  }
  return true;
}

uint32_t MarisaKeyValueTrie::SerializedSize() const {
  return sizeof(uint32_t) + keys_.SerializedSize() + values_.SerializedSize();
}

bool MarisaKeyValueTrie::Equals(const MarisaKeyValueTrie& other) const {
  if (Size() != other.Size()) {
    FENRA_LOG_INFO("Mismatching sizes (%d vs. %d)!", Size(), other.Size());
    return false;
  }
  for (int id = 0; id < Size(); ++id) {
    std::string key, other_key;
    uint32_t value, other_value;
    if (!EntryForComparison(id, &key, &value) ||
        !other.EntryForComparison(id, &other_key, &other_value)) {
      return false;
    }
    if (key != other_key) {
      FENRA_LOG_INFO("Mapping keys mismatch (%s vs. %s)!", key.c_str(), other_key.c_str());
      return false;
    }
    if (value != other_value) {
      FENRA_LOG_INFO("Values mismatch for key \"%s\"!", key.c_str());
      return false;
    }
  }
  return true;
}

bool MarisaKeyValueTrie::EntryForComparison(int id, std::string* key, uint32_t* value) const {
  if (!KeyOf(id, key)) {
    FENRA_LOG_ERROR("Unknown key ID %d!", id);
    return false;
  }
  if (!values_.Get(id, value)) {
    FENRA_LOG_ERROR("Failed to get value for key \"%s\"!", key->c_str());
    return false;
  }
  return true;
}

}  // namespace speech::fenra
