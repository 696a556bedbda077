#include "vocalis/japanese/kiru/dataset_reader.h"

#include <cstring>
#include <string>

#include "base/bytes.h"
#include "vocalis/japanese/kiru/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "ime/kiru/tokenizer/dataset_reader"

namespace speech::kiru {
namespace {

constexpr size_t kAlignment = 4;

// The unread rest of the image, read from the front.
class Source {
 public:
  Source(const char* data, size_t size) : data_(data), size_(size) {}

  size_t size() const { return size_; }

  template <typename T>
  bool ReadBigEndian(T* value) {
    if (size_ < sizeof(T)) {
      KIRU_LOG(ERROR) << sizeof(T) << " bytes are expected for uint" << 8 * sizeof(T)
                      << ". Actual = " << size_ << " bytes";
      return false;
    }
    *value = base::LoadBigEndian<T>(data_);
    Skip(sizeof(T));
    return true;
  }

  bool ReadBytes(size_t n, std::string_view* bytes) {
    if (size_ < n) {
      KIRU_LOG(ERROR) << "Cannot read " << n << " bytes from source of length " << size_;
      return false;
    }
    *bytes = {data_, n};
    Skip(n);
    return true;
  }

  // A string up to its NUL, which must lie inside the image.
  bool ReadCString(std::string_view* text) {
    if (size_ == 0) {
      KIRU_LOG(ERROR) << "At least 1 byte is expected for StringPiece. Actual = empty";
      return false;
    }
    const void* nul = memchr(data_, '\0', size_);
    if (nul == nullptr) {
      KIRU_LOG(ERROR) << "Cannot read " << size_ + 1 << " bytes from source of length " << size_;
      return false;
    }
    const size_t length = static_cast<const char*>(nul) - data_;
    *text = {data_, length};
    Skip(length + 1);
    return true;
  }

  bool ReadAlignedCharArray(std::string_view* bytes) {
    uint32_t n = 0;
    if (!ReadBigEndian(&n)) {
      KIRU_LOG(ERROR) << "Failed to read array of char";
      return false;
    }
    if (reinterpret_cast<uintptr_t>(data_) % kAlignment != 0) {
      KIRU_LOG(ERROR) << "Array is not aligned at 4 byte boundary";
      return false;
    }
    if (!ReadBytes(n, bytes)) {
      KIRU_LOG(ERROR) << "Failed to read an array of char of size " << n;
      return false;
    }
    return true;
  }

  bool ReadCStringArray(std::vector<std::string_view>* strings) {
    uint32_t count = 0;
    if (!ReadBigEndian(&count)) {
      KIRU_LOG(ERROR) << "Failed to read the size of an array";
      return false;
    }
    strings->clear();
    for (uint32_t i = 0; i < count; ++i) {
      std::string_view text;
      if (!ReadCString(&text)) {
        KIRU_LOG(ERROR) << "Failed to read " << i << "-th C-string of an array of C-strings";
        return false;
      }
      strings->push_back(text);
    }
    return true;
  }

  // A count and that many (key, value) pairs, each read by the given function.
  template <typename Key, typename Value, typename ReadKey, typename ReadValue>
  bool ReadMap(std::vector<std::pair<Key, Value>>* pairs, ReadKey read_key, ReadValue read_value) {
    uint32_t count = 0;
    if (!ReadBigEndian(&count)) {
      KIRU_LOG(ERROR) << "Failed to read the size of a map";
      return false;
    }
    pairs->clear();
    for (uint32_t i = 0; i < count; ++i) {
      std::pair<Key, Value> pair;
      if (!read_key(&pair.first)) {
        KIRU_LOG(ERROR) << "Failed to read the " << i << "-th key";
        return false;
      }
      if (!read_value(&pair.second)) {
        KIRU_LOG(ERROR) << "Failed to read the " << i << "-th value";
        return false;
      }
      pairs->push_back(pair);
    }
    return true;
  }

  bool ReadStringIdTable(StringIdTable* table) {
    return ReadMap(
        table, [this](std::string_view* key) { return ReadCString(key); },
        [this](uint16_t* id) { return ReadBigEndian(id); });
  }

 private:
  void Skip(size_t n) {
    data_ += n;
    size_ -= n;
  }

  const char* data_;
  size_t size_;
};

bool ReadDictionary(Source* source, DatasetImage* dataset) {
  if (!source->ReadAlignedCharArray(&dataset->dictionary)) {
    KIRU_LOG(ERROR) << "Failed to read the dictionary chunk";
    return false;
  }
  const size_t padding = (kAlignment - dataset->dictionary.size() % kAlignment) % kAlignment;
  std::string_view skipped;
  if (padding != 0 && !source->ReadBytes(padding, &skipped)) {
    KIRU_LOG(ERROR) << "Failed to skip padding: padding size = " << padding;
    return false;
  }
  return true;
}

bool ReadRuleIds(Source* source, DatasetImage* dataset) {
  uint32_t count = 0;
  if (!source->ReadBigEndian(&count)) {
    KIRU_LOG(ERROR) << "Failed to read rule ID table size";
    return false;
  }
  dataset->rule_ids.clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t id = 0;
    if (!source->ReadBigEndian(&id)) {
      KIRU_LOG(ERROR) << "Failed to read rule ID (" << i << "/" << count << ")";
      return false;
    }
    dataset->rule_ids.push_back(id);
  }
  dataset->rule_ids.push_back(DatasetImage::kTerminator);
  return true;
}

bool ReadRanges(Source* source, DatasetImage* dataset) {
  uint32_t list_count = 0;
  if (!source->ReadBigEndian(&list_count)) {
    KIRU_LOG(ERROR) << "Failed to read POSMatcher::Range table size";
    return false;
  }
  std::vector<size_t> starts;
  dataset->ranges.clear();
  for (uint32_t i = 0; i < list_count; ++i) {
    uint32_t count = 0;
    if (!source->ReadBigEndian(&count)) {
      KIRU_LOG(ERROR) << "Failed to read POSMatcher::Range table (" << i << "/" << list_count
                      << ")";
      return false;
    }
    starts.push_back(dataset->ranges.size());
    for (uint32_t j = 0; j < count; ++j) {
      PosRange range{};
      if (!source->ReadBigEndian(&range.lower)) {
        KIRU_LOG(ERROR) << "Failed to read lower bound (" << j << "/" << count << ")";
        return false;
      }
      if (!source->ReadBigEndian(&range.upper)) {
        KIRU_LOG(ERROR) << "Failed to read upper bound (" << j << "/" << count << ")";
        return false;
      }
      dataset->ranges.push_back(range);
    }
    dataset->ranges.push_back({DatasetImage::kTerminator, DatasetImage::kTerminator});
  }
  // The ranges no longer move, so the list index can point into them.
  dataset->range_lists.clear();
  for (const size_t start : starts) dataset->range_lists.push_back(&dataset->ranges[start]);
  dataset->range_lists.push_back(nullptr);
  return true;
}

bool ReadKanjiNumberModel(Source* source, KanjiNumberModel* model) {
  return source->ReadCStringArray(&model->readings) &&
         source->ReadStringIdTable(&model->big_units) &&
         source->ReadStringIdTable(&model->small_units) &&
         source->ReadMap(
             &model->sound_changes, [source](uint32_t* key) { return source->ReadBigEndian(key); },
             [source](uint32_t* value) { return source->ReadBigEndian(value); }) &&
         source->ReadStringIdTable(&model->digits) && source->ReadStringIdTable(&model->counters);
}

}  // namespace

bool ReadDatasetImage(const char* image, size_t size, DatasetImage* dataset) {
  Source source(image, size);
  if (!ReadDictionary(&source, dataset)) return false;
  if (!source.ReadAlignedCharArray(&dataset->connection)) {
    KIRU_LOG(ERROR) << "Failed to read the connection data chunk";
    return false;
  }
  if (!source.ReadCStringArray(&dataset->pos_strings)) {
    KIRU_LOG(ERROR) << "Failed to read the POS string array chunk";
    return false;
  }
  if (!ReadRuleIds(&source, dataset) || !ReadRanges(&source, dataset)) return false;
  auto read_string = [&source](std::string_view* text) { return source.ReadCString(text); };
  if (!source.ReadMap(&dataset->counter_suffixes, read_string, read_string)) {
    KIRU_LOG(ERROR) << "Failed to read counter suffix pronunciation type chunk";
    return false;
  }
  if (!ReadKanjiNumberModel(&source, &dataset->kanji_numbers)) {
    KIRU_LOG(ERROR) << "Failed to read Kanji number model chunk";
    return false;
  }
  if (source.size() != 0) {
    KIRU_LOG(ERROR) << "Unknown data chunk is present";
    return false;
  }
  return true;
}

}  // namespace speech::kiru
