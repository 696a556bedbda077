// Little-endian numbers in density blocks, read from and written to files, and read from bytes
// that may lie at any address.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "vocalis/framework/file/file_resource.h"
#include "vocalis/storage/stored_bytes.h"

namespace speech::fenra::hmm {

template <typename T>
bool ReadNumber(tts::FileResource& file, T* value) {
  char bytes[sizeof(T)];
  if (file.read(bytes, 1, sizeof bytes) != sizeof bytes) return false;
  *value = base::LoadLittleEndian<T>(bytes);
  return true;
}

// A float that a density can use: finite, and not negative where it is a variance. Refused here,
// a damaged file fails the voice's load, rather than each utterance: the parameter generation
// weighs frames by the inverse variances, so a negative one leaves its system not positive
// definite, and a value that is not finite carries NaN into the durations and the speech.
inline bool UsableValue(float value, bool variance) {
  return std::isfinite(value) && !(variance && value < 0);
}

// Reads a mean or a variance, refusing one that UsableValue refuses.
inline bool ReadUsableValue(tts::FileResource& file, bool variance, float* value) {
  return ReadNumber(file, value) && UsableValue(*value, variance);
}

template <typename T>
bool WriteNumber(tts::FileResource& file, T value) {
  char bytes[sizeof(T)];
  base::StoreLittleEndian(value, bytes);
  return WriteBytes(file, bytes, sizeof bytes);
}

// A 32-bit or 16-bit count or size, written whole as one item.
template <typename T>
bool WriteWholeNumber(T value, tts::FileResource& file) {
  char bytes[sizeof(T)];
  base::StoreLittleEndian(value, bytes);
  return file.write(bytes, sizeof bytes, 1) == 1;
}
inline bool WriteInt32(int32_t value, tts::FileResource& file) {
  return WriteWholeNumber(value, file);
}
inline bool WriteInt16(uint16_t value, tts::FileResource& file) {
  return WriteWholeNumber(value, file);
}

// After `position` bytes, the zero bytes, one at a time, that bring a block to a multiple of 4.
inline bool WritePadding4(tts::FileResource& file, uint64_t position) {
  const char zero = 0;
  for (uint64_t i = position % 4 == 0 ? 4 : position % 4; i < 4; ++i) {
    if (file.write(&zero, 1, 1) != 1) return false;
  }
  return true;
}

// Element `index` of an array of T in `bytes`.
template <typename T>
T NumberAt(std::string_view bytes, size_t index) {
  return base::LoadLittleEndian<T>(bytes.data() + index * sizeof(T));
}

// Whether `count` items of `size` bytes fit in what is left of the file. Items of no bytes count
// as one each, so that no count from a file allocates more than the file holds.
inline bool Fits(const tts::FileResource& file, uint64_t count, uint64_t size) {
  return count <= static_cast<uint64_t>(file.remaining()) / (size == 0 ? 1 : size);
}

}  // namespace speech::fenra::hmm
