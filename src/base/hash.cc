#include "base/hash.h"

#include <algorithm>

#include "base/bytes.h"

namespace base {
namespace {

// The seeded hash.

constexpr size_t kChunkSize = 12;

// The smallest primes above 2^16.
constexpr uint32_t kMultipliers[16] = {65537, 65539, 65543, 65551, 65557, 65563, 65579, 65581,
                                       65587, 65599, 65609, 65617, 65629, 65633, 65647, 65651};

uint32_t HashChunk(std::string_view chunk, uint32_t hash) {
  for (size_t i = 0; 2 * i < chunk.size(); ++i) {
    uint32_t word = static_cast<uint8_t>(chunk[2 * i]);
    if (2 * i + 1 < chunk.size()) word |= static_cast<uint8_t>(chunk[2 * i + 1]) << 8;
    hash = hash * kMultipliers[i] ^ word * kMultipliers[i + 8];
  }
  return hash;
}

void MixRound(uint32_t& a, uint32_t& b, uint32_t& c, int a_shift, int b_shift, int c_shift) {
  a = (a - b - c) ^ c >> a_shift;
  b = (b - c - a) ^ a << b_shift;
  c = (c - a - b) ^ b >> c_shift;
}

// The unseeded hash. Its design is fixed: the word mix and the step h * 5 + 0xE6546B64, the
// finaliser, bytes read as signed in the shortest class, four length classes, 20-byte rounds after
// the set-up step f = rotate(f, 19) + 113. Which words each class reads and how they are chained
// are this library's own, so tables hashed by another implementation of the design are not found.

constexpr uint32_t kFirstMultiplier = 0xCC9E2D51;
constexpr uint32_t kSecondMultiplier = 0x1B873593;
constexpr size_t kBlockSize = 20;

uint32_t RotateRight(uint32_t word, int bits) { return word >> bits | word << (32 - bits); }

uint32_t MixIn(uint32_t hash, uint32_t word) {
  hash ^= RotateRight(word * kFirstMultiplier, 17) * kSecondMultiplier;
  return RotateRight(hash, 19) * 5 + 0xE6546B64;
}

uint32_t Finalize(uint32_t hash) {
  hash = (hash ^ hash >> 16) * 0x85EBCA6B;
  hash = (hash ^ hash >> 13) * 0xC2B2AE35;
  return hash ^ hash >> 16;
}

uint32_t HashUpTo4Bytes(std::string_view bytes) {
  uint32_t sum = 0;
  // Stored tables were built over signed bytes, so 0x80 and above must count as negative.
  for (const char byte : bytes) sum = sum * kFirstMultiplier + static_cast<int8_t>(byte);
  return MixIn(bytes.size(), sum);
}

// Covers 4 to 4 * kWords bytes with that many evenly spread, possibly overlapping words.
template <int kWords>
uint32_t HashSpreadWords(std::string_view bytes) {
  uint32_t hash = bytes.size();
  for (size_t i = 0; i < kWords; ++i) {
    hash = MixIn(hash, LoadLittleEndian<uint32_t>(&bytes[(bytes.size() - 4) * i / (kWords - 1)]));
  }
  return hash;
}

// Runs one independent lane for each word of a block. The last block may overlap the one before.
uint32_t HashBlocks(std::string_view bytes) {
  uint32_t lanes[kBlockSize / 4];
  uint32_t f = bytes.size();
  for (uint32_t& lane : lanes) lane = f = RotateRight(f, 19) + 113;
  for (size_t start = 0; start < bytes.size(); start += kBlockSize) {
    const char* word = &bytes[std::min(start, bytes.size() - kBlockSize)];
    for (uint32_t& lane : lanes) {
      lane = MixIn(lane, LoadLittleEndian<uint32_t>(word));
      word += 4;
    }
  }
  uint32_t hash = bytes.size();
  for (const uint32_t lane : lanes) hash = MixIn(hash, lane);
  return hash;
}

}  // namespace

uint32_t HashBytes32(std::string_view bytes, uint32_t seed) {
  uint32_t b = 0x12F905FF;
  uint32_t c = seed;
  for (size_t start = 0; start < bytes.size(); start += kChunkSize) {
    uint32_t a = HashChunk(bytes.substr(start, kChunkSize), c);
    MixRound(a, b, c, 13, 8, 13);
    MixRound(a, b, c, 12, 16, 5);
    MixRound(a, b, c, 3, 10, 15);
  }
  return c;
}

uint64_t Fingerprint(std::string_view text) {
  const uint64_t value = uint64_t{HashBytes32(text, 2748)} << 32 | HashBytes32(text, 3567);
  return value < 2 ? value ^ 0x130F9BEF94A0A928 : value;
}

uint32_t Hash32(std::string_view bytes) {
  if (bytes.size() <= 4) return Finalize(HashUpTo4Bytes(bytes));
  if (bytes.size() <= 12) return Finalize(HashSpreadWords<3>(bytes));
  if (bytes.size() <= 24) return Finalize(HashSpreadWords<6>(bytes));
  return Finalize(HashBlocks(bytes));
}

}  // namespace base
