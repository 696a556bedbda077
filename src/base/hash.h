// Hashes of byte strings. Stored models depend on their values, so none may change.
#pragma once

#include <cstdint>
#include <string_view>

namespace base {

// A seeded hash. The empty text hashes to the seed.
uint32_t HashBytes32(std::string_view bytes, uint32_t seed);

inline uint32_t HashString32(std::string_view text) { return HashBytes32(text, 314159265); }

// A 64-bit hash that is never 0 or 1, which callers may reserve.
uint64_t Fingerprint(std::string_view text);

// A faster hash without a seed.
uint32_t Hash32(std::string_view bytes);

inline uint32_t HashForMap(std::string_view key) { return Hash32(key) ^ 0x30; }

}  // namespace base
