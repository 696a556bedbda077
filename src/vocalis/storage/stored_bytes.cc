#include "vocalis/storage/stored_bytes.h"

#include <cstdio>

namespace speech::fenra {

StoredBytes::StoredBytes(const void* data, size_t size)
    : owned_(static_cast<const char*>(data), static_cast<const char*>(data) + size) {}

bool StoredBytes::Read(tts::FileResource& file, uint64_t size) {
  *this = StoredBytes();
  if (size == 0) return true;
  if (size > static_cast<uint64_t>(file.remaining())) return false;
  if (!file.is_memory()) return file.ReadVector(size, &owned_);
  borrowed_ = {file.data(), static_cast<size_t>(size)};
  return file.seek(SEEK_CUR, size);
}

bool WriteBytes(tts::FileResource& file, const void* data, size_t size) {
  return size == 0 || file.write(data, 1, size) == static_cast<int64_t>(size);
}

bool SkipPaddingIfNeeded(tts::FileResource& file, uint64_t size) {
  char padding[4];
  return file.read(padding, 1, PaddingAfter(size)) == PaddingAfter(size);
}

bool WritePaddingAfter(tts::FileResource& file, uint32_t size) {
  constexpr char kZeros[4] = {};
  return WriteBytes(file, kZeros, PaddingAfter(size));
}

}  // namespace speech::fenra
