// An array of fixed-size records of a fast voice: either mapped in place out of the voice file,
// which the owner keeps open, or allocated zeroed while a voice is compiled from its flexible
// form. On file, a container is its record count and record size (32 bits each), then the records.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {

// A record type is its own stored form (fixed-width fields, checked by size), so reading and
// writing need no separate type per layout: every container of every layout goes through here.
template <typename Record>
class MemoryMappedContainer {
 public:
  static constexpr int32_t kRecordBytes = sizeof(Record);

  MemoryMappedContainer() = default;
  MemoryMappedContainer(const MemoryMappedContainer&) = delete;
  MemoryMappedContainer& operator=(const MemoryMappedContainer&) = delete;
  virtual ~MemoryMappedContainer() = default;

  bool Write(tts::FileResource& file) const {
    if (file.write(&count_, sizeof count_, 1) != 1) {
      FENRA_LOG_ERROR("Failed to write number of items to the binary voice");
      return false;
    }
    if (file.write(&kRecordBytes, sizeof kRecordBytes, 1) != 1) {
      FENRA_LOG_ERROR("Failed to write size of items to the binary voice");
      return false;
    }
    // An empty container has no record block to hand over: nothing is written, and nothing is
    // missing.
    const int64_t written = count_ == 0 ? 0 : file.write(data_, kRecordBytes, count_);
    if (written != count_) {
      FENRA_LOG_ERROR(
          "Failed to write %d items (%d bytes each) to the binary voice (managed to write %d "
          "items)",
          count_, kRecordBytes, static_cast<int>(written));
      return false;
    }
    return true;
  }

  // Points the container at the records that follow the file's position, which then moves past
  // them. The file must be held in memory, and its count and size must fit what remains of it.
  //
  // Besides the size check, four refusals keep a load from reading or pointing outside the file: a
  // second load (which would drop the records that views already point into), a file not held in
  // memory (there is no address to point at), a header cut short, and a count (negative or too
  // large) whose records the rest of the file cannot hold. Each is logged and fails the load.
  bool LoadMemoryMapped(tts::FileResource& file) {
    if (data_ != nullptr || count_ != 0) {
      FENRA_LOG_ERROR("Cannot load a fast data structure twice");
      return false;
    }
    if (!file.is_memory() || file.data() == nullptr) {
      FENRA_LOG_ERROR("The binary voice is not held in memory");
      return false;
    }
    int32_t header[2];
    if (file.remaining() < static_cast<int64_t>(sizeof header)) {
      FENRA_LOG_ERROR("The binary voice ends before a container's header");
      return false;
    }
    const char* at = file.data();  // The current position.
    std::memcpy(header, at, sizeof header);
    file.seek(SEEK_CUR, sizeof header[0]);
    if (header[1] != kRecordBytes) {
      FENRA_LOG_ERROR("Object size mismatch in LoadMemoryMapped");
      return false;
    }
    file.seek(SEEK_CUR, sizeof header[1]);
    if (header[0] < 0 || header[0] > file.remaining() / kRecordBytes) {
      FENRA_LOG_ERROR("The binary voice cannot hold %d items of %d bytes", header[0], kRecordBytes);
      return false;
    }
    count_ = header[0];
    // Mapped records may lie at any address; Record is packed, so access is byte-wise safe.
    data_ = reinterpret_cast<Record*>(const_cast<char*>(at + sizeof header));
    file.seek(SEEK_CUR, int64_t{count_} * kRecordBytes);
    return PostLoad();
  }

  // Allocates `count` zeroed records; refused once the container has records.
  bool Resize(int count) {
    if (data_ != nullptr || count_ != 0) {
      FENRA_LOG_ERROR("Cannot resize a fast data structure");
      return false;
    }
    owned_ = std::make_unique<Record[]>(count);
    std::memset(static_cast<void*>(owned_.get()), 0, sizeof(Record) * count);
    data_ = owned_.get();
    count_ = count;
    return PostLoad();
  }

  int Size() const { return count_; }
  bool owns_data() const { return owned_ != nullptr; }
  Record* at(int i) { return data_ + i; }
  const Record* at(int i) const { return data_ + i; }

 protected:
  // Runs once the records are in place.
  virtual bool PostLoad() { return true; }

 private:
  std::unique_ptr<Record[]> owned_;
  Record* data_ = nullptr;
  int32_t count_ = 0;
};

// Base-type records with a view object over each.
template <typename View, typename Record>
class FastBasetypeContainer : public MemoryMappedContainer<Record> {
 public:
  View& view(int i) { return views_[i]; }
  const View& view(int i) const { return views_[i]; }

 protected:
  bool PostLoad() override {
    views_ = std::vector<View>(this->Size());
    for (int i = 0; i < this->Size(); ++i) {
      views_[i].set_record(reinterpret_cast<char*>(this->at(i)));
    }
    return true;
  }

 private:
  std::vector<View> views_;
};

}  // namespace speech::fenra
