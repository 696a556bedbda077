// A block of memory holding one flat array of a transducer file, which its reader uses in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>

namespace nlp_fst {

class MappedFile {
 public:
  // Looks at the bytes of a block, and tells whether they are acceptable.
  using Inspector = std::function<bool(const void* bytes, size_t size)>;

  // The next `size` bytes of `stream`, which is left after them. With `memorymap`, `source` must
  // name the stream's file, and the bytes are taken from it directly where a mapping could be made;
  // elsewhere (a position that is not aligned, say) they are read from the stream after a warning.
  // Either way the block is the process's own: a file cut later does not reach it. Logs and returns
  // null if the stream is too short.
  //
  // `inspect`, if given, sees every byte once. Bytes that are read are shown to it in pieces of
  // whole records of `record_size` bytes, each as soon as it has arrived, while it is still in the
  // processor's cache. If it refuses any, the result is null and the stream is failed.
  //
  // A block of 0 bytes has null data. With `memorymap` it is taken like any other, and so comes
  // after the warning at a position on a page boundary, where no mapping of 0 bytes could be made.
  static std::unique_ptr<MappedFile> Map(std::istream& stream, bool memorymap,
                                         const std::string& source, uint64_t size,
                                         const Inspector& inspect = nullptr,
                                         size_t record_size = 1);

  // An uninitialised block aligned to kArchAlignment. Its data is null if `size` is 0.
  static std::unique_ptr<MappedFile> Allocate(size_t size);

  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  const void* data() const { return data_; }
  void* mutable_data() { return data_; }

 private:
  MappedFile() = default;

  static std::unique_ptr<MappedFile> TakeRange(const std::string& path, uint64_t position,
                                               size_t size);

  char* data_ = nullptr;
};

}  // namespace nlp_fst
