#include "vocalis/storage/shrunk_array_storage.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {

static_assert(sizeof(ShrunkArray::Header) == 16);

ShrunkArrayStorage::ShrunkArrayStorage(const std::vector<uint32_t>& values) {
  ShrunkArray array;
  ShrunkArray::Build(&array, values.data(), values.size());
  // Zeros alone pack into no words at all, which a file cannot tell from an empty storage.
  if (array.words.empty() && !values.empty()) array.words.push_back(0);
  decode_key_ = array.header;
  words_ = StoredBytes(array.words.data(), array.words.size() * sizeof(uint64_t));
  InitReader();
}

bool ShrunkArrayStorage::InitReader() {
  return empty() || reader_.Init(words_.view().data(), num_words(), decode_key_);
}

bool ShrunkArrayStorage::Read(tts::FileResource& file) {
  Clear();
  if (!ReadField(file, &decode_key_)) {
    FENRA_LOG_ERROR("Failed to read decode key!");
    return false;
  }
  uint32_t count;
  if (!ReadField(file, &count)) {
    FENRA_LOG_ERROR("Failed to read size of container");
    return false;
  }
  // A key whose layout does not fit the words read would have every lookup decode past them.
  if (!words_.Read(file, uint64_t{count} * sizeof(uint64_t)) || !InitReader()) {
    FENRA_LOG_ERROR("Failed to read values!");
    Clear();
    return false;
  }
  return true;
}

bool ShrunkArrayStorage::Write(tts::FileResource& file) const {
  if (!WriteField(file, decode_key_)) {
    FENRA_LOG_ERROR("Failed to write key!");
    return false;
  }
  if (!WriteField(file, num_words())) {
    FENRA_LOG_ERROR("Failed to write size of values container");
    return false;
  }
  if (!WriteBytes(file, words_.view().data(), words_.view().size())) {
    FENRA_LOG_ERROR("Failed to write compressed values");
    return false;
  }
  return true;
}

uint32_t ShrunkArrayStorage::SerializedSize() const {
  return sizeof decode_key_ + sizeof(uint32_t) + words_.view().size();
}

}  // namespace speech::fenra
