// A read-only array of plain records: the bulk of a constant or compact transducer. It is stored
// as raw bytes, so a file can be mapped and used in place.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <utility>

#include "vocalis/fst/io/fst_header.h"
#include "vocalis/fst/io/mapped_file.h"

namespace nlp_fst {

// The next `size` bytes of a body, after the padding if `header` says that it is aligned; mapped if
// the options ask for it, and shown to `inspect` as MappedFile::Map does. On failure, or if the
// inspection refuses the bytes, logs "<reader>: Alignment failed: " or "<reader>: Read failed: "
// and returns null.
std::unique_ptr<MappedFile> ReadRegion(std::istream& stream, const FstReadOptions& options,
                                       const FstHeader& header, uint64_t size,
                                       std::string_view reader,
                                       const MappedFile::Inspector& inspect = nullptr,
                                       size_t record_size = 1);

template <class T>
class FlatArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  FlatArray() = default;

  // `size` records of zero bytes, for the builder to fill in through mutable_data().
  explicit FlatArray(size_t size) {
    Adopt(MappedFile::Allocate(size * sizeof(T)), size);
    if (size > 0) std::memset(region_->mutable_data(), 0, size * sizeof(T));
  }

  // Tells whether records from a file are sound.
  using Check = std::function<bool(const T* records, size_t size)>;

  // As ReadRegion. `check`, if given, sees the records in pieces as they arrive, which is cheaper
  // than a pass over all of them afterwards; the read fails if it refuses any.
  bool Read(std::istream& stream, const FstReadOptions& options, const FstHeader& header,
            uint32_t size, std::string_view reader, const Check& check = nullptr) {
    MappedFile::Inspector inspect;
    if (check) {
      inspect = [&check](const void* bytes, size_t num_bytes) {
        return check(static_cast<const T*>(bytes), num_bytes / sizeof(T));
      };
    }
    auto region =
        ReadRegion(stream, options, header, uint64_t{size} * sizeof(T), reader, inspect, sizeof(T));
    if (!region) return false;
    Adopt(std::move(region), size);
    return true;
  }

  void Write(std::ostream& stream) const {
    stream.write(reinterpret_cast<const char*>(data_), size_ * sizeof(T));
  }

  size_t size() const { return size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* mutable_data() { return static_cast<T*>(region_->mutable_data()); }

 private:
  void Adopt(std::unique_ptr<MappedFile> region, size_t size) {
    region_ = std::move(region);
    data_ = static_cast<const T*>(region_->data());
    size_ = size;
  }

  std::unique_ptr<MappedFile> region_;
  const T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace nlp_fst
