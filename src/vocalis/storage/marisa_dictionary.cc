#include "vocalis/storage/marisa_dictionary.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {

bool MarisaDictionary::Build(int configuration) {
  if (pending_keys_.empty()) return true;
  // Until the new trie is serialised its size is unknown. Keeping the old one would have Write
  // store that length in front of another image, or of none when the build fails.
  trie_size_ = 0;
  trie_ = MarisaTrie::Build(pending_keys_, configuration);
  if (trie_ == nullptr) {
    FENRA_LOG_ERROR("Failed to build trie!");
    return false;
  }
  std::string image;
  if (!Serialize(&image)) return false;
  trie_size_ = image.size();
  return true;
}

bool MarisaDictionary::Read(tts::FileResource& file) {
  trie_.reset();
  trie_size_ = 0;
  uint32_t size;
  if (!ReadField(file, &size)) {
    FENRA_LOG_ERROR("Failed to read trie size");
    return false;
  }
  if (size == 0) return true;

  // Missing padding fails the read as a short image does: the writer always pads, so a trie
  // that ends the data without it was cut, and the next structure would be read out of place.
  if (image_.Read(file, size) && SkipPaddingIfNeeded(file, size)) {
    trie_ = MarisaTrie::Map(image_.view().data(), size);
  } else if (!file.is_memory()) {
    FENRA_LOG_ERROR("Failed to read trie buffer!");
    return false;
  }
  if (trie_ == nullptr) {
    FENRA_LOG_ERROR("Failed to memory map the trie");
    return false;
  }
  trie_size_ = size;
  return true;
}

bool MarisaDictionary::Write(tts::FileResource& file) const {
  if (!WriteField(file, trie_size_)) {
    FENRA_LOG_ERROR("Failed to write trie size");
    return false;
  }
  std::string image;
  if (trie_ != nullptr && !Serialize(&image)) return false;
  image.resize(trie_size_);  // A file may have given the image more room than it needs.
  if (!WriteBytes(file, image.data(), image.size())) {
    FENRA_LOG_ERROR("Failed to write trie");
    return false;
  }
  if (!WritePaddingAfter(file, trie_size_)) {
    FENRA_LOG_ERROR("Failed to write padding");
    return false;
  }
  return true;
}

bool MarisaDictionary::Serialize(std::string* image) const {
  if (TrieSerialize(*trie_, image)) return true;
  FENRA_LOG_ERROR("Failed to convert trie to buffer");
  return false;
}

uint32_t MarisaDictionary::SerializedSize() const {
  return sizeof trie_size_ + trie_size_ + PaddingAfter(trie_size_);
}

int MarisaDictionary::Size() const { return trie_ ? TrieSize(*trie_) : pending_keys_.size(); }

bool MarisaDictionary::Find(std::string_view key, uint32_t* id) const {
  if (trie_ == nullptr) return false;
  const int32_t found = TrieLookup(*trie_, key);
  *id = found;
  return found >= 0;
}

bool MarisaDictionary::Contains(std::string_view key) const {
  uint32_t id;
  return Find(key, &id);
}

bool MarisaDictionary::FindLongestPrefix(std::string_view text, std::string* key) const {
  return trie_ != nullptr && TrieLongestPrefix(*trie_, text, key);
}

bool MarisaDictionary::KeyOf(uint32_t id, std::string* key) const {
  if (trie_ == nullptr) return false;
  *key = TrieRestore(*trie_, id);
  return !key->empty();
}

}  // namespace speech::fenra
