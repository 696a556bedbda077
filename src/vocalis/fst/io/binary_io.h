// The primitives of every transducer file: raw little-endian numbers, counted strings, padding.
//
// A reader returns false, and leaves the stream failed, when the data ends early. No reader
// allocates more than the stream can deliver, whatever length the data claims.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace nlp_fst {

// The alignment, in bytes, of the arrays of an aligned file and of arrays read into memory.
inline constexpr int kArchAlignment = 16;

// Leaves `*value` unchanged on failure.
template <class T>
bool ReadValue(std::istream& stream, T* value) {
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
  T read;
  if (!stream.read(reinterpret_cast<char*>(&read), sizeof read)) return false;
  *value = read;
  return true;
}

template <class T>
void WriteValue(std::ostream& stream, T value) {
  static_assert(std::is_arithmetic_v<T>);
  stream.write(reinterpret_cast<const char*>(&value), sizeof value);
}

// An int32 byte count and the bytes. A count below 1 is the empty string.
bool ReadValue(std::istream& stream, std::string* text);
void WriteString(std::ostream& stream, std::string_view text);

// Replaces `*bytes` by the next `size` bytes, or by as many as there are.
bool ReadBytes(std::istream& stream, uint64_t size, std::string* bytes);

// An int64 number of items; a negative one fails the stream.
bool ReadCount(std::istream& stream, int64_t* count);

// The bytes from the read position to the end; nothing if the stream cannot seek.
std::optional<uint64_t> RemainingBytes(std::istream& stream);

// Skip, or write zeros, up to the next multiple of kArchAlignment. They log and return false if
// the stream cannot tell its position.
bool AlignInput(std::istream& stream);
bool AlignOutput(std::ostream& stream);

}  // namespace nlp_fst
