// What the containers of data files share: little-endian fields, and blocks of bytes that are used
// in place when the file is in memory and copied when it is not.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "vocalis/framework/file/file_resource.h"

namespace speech::fenra {

class StoredBytes {
 public:
  StoredBytes() = default;

  // A copy of `size` bytes.
  StoredBytes(const void* data, size_t size);

  // Takes the next `size` bytes of the file. When the file is in memory they are borrowed, and the
  // file must outlive them. False, with nothing allocated, when fewer are left: a size read from a
  // damaged file then neither allocates beyond the file nor borrows past the end of its buffer.
  bool Read(tts::FileResource& file, uint64_t size);

  // The bytes may lie at any address.
  std::string_view view() const {
    return borrowed() ? borrowed_ : std::string_view(owned_.data(), owned_.size());
  }
  bool borrowed() const { return borrowed_.data() != nullptr; }

 private:
  std::string_view borrowed_;
  std::vector<char> owned_;
};

// Each of these is true when everything was transferred.

template <typename T>
bool ReadField(tts::FileResource& file, T* field) {
  return file.read(field, sizeof(T), 1) == 1;
}

bool WriteBytes(tts::FileResource& file, const void* data, size_t size);

template <typename T>
bool WriteField(tts::FileResource& file, const T& field) {
  return WriteBytes(file, &field, sizeof field);
}

// A block of `size` bytes is followed by zeros up to a multiple of 4.
constexpr uint32_t PaddingAfter(uint64_t size) { return static_cast<uint32_t>((0 - size) % 4); }
// The padding is read rather than sought over, so that a file that ends inside it fails here
// as cut short.
bool SkipPaddingIfNeeded(tts::FileResource& file, uint64_t size);
bool WritePaddingAfter(tts::FileResource& file, uint32_t size);

}  // namespace speech::fenra
