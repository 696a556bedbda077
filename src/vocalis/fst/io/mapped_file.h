// A block of memory holding one flat array of a transducer file, mapped or read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

namespace nlp_fst {

class MappedFile {
 public:
  // The next `size` bytes of `stream`, which is left after them. With `memorymap`, `source` must
  // name the stream's file; if it cannot be mapped there (a position that is not aligned, say)
  // the bytes are read after a warning. Logs and returns null if the stream is too short.
  static std::unique_ptr<MappedFile> Map(std::istream& stream, bool memorymap,
                                         const std::string& source, uint64_t size);

  // An uninitialised block aligned to kArchAlignment. Its data is null if `size` is 0.
  static std::unique_ptr<MappedFile> Allocate(size_t size);

  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  const void* data() const { return data_; }
  // A mapping is read-only: write only to blocks from Allocate.
  void* mutable_data() { return data_; }
  bool is_mapped() const { return mapping_ != nullptr; }

 private:
  MappedFile() = default;

  static std::unique_ptr<MappedFile> MapRange(const std::string& path, uint64_t position,
                                              size_t size);

  char* data_ = nullptr;
  void* mapping_ = nullptr;  // Starts at the page boundary at or before `data_`.
  size_t mapping_size_ = 0;
};

}  // namespace nlp_fst
