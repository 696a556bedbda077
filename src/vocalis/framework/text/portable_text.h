// Small text helpers whose results must be the same on every device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/hash.h"
#include "base/strings.h"

namespace speech {

// The hash that indexes the stored weights of hashed features.
inline uint32_t TextHash32(const char* bytes, size_t length) {
  return base::Hash32({bytes, length});
}

// For callers that pass a seed pair: the hash has no seed, so both are ignored.
inline uint32_t TextHash32(const char* bytes, size_t length, uint32_t, uint32_t) {
  return TextHash32(bytes, length);
}

// The readable form of a type_info name, or the name itself when it has none.
inline std::string DemangledTypeName(const char* name) { return base::TypeName(name); }

// The first byte of the UTF-8 character before `position`, or `start` when there is none.
inline const char* Utf8PreviousCharStart(const char* start, const char* position) {
  while (position != start) {
    const bool is_continuation = (static_cast<uint8_t>(*--position) & 0xC0) == 0x80;
    if (!is_continuation) break;
  }
  return position;
}

}  // namespace speech
