#include "base/hash.h"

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

// The unseeded hash: the published 32-bit string hash of four length classes over Murmur3's word
// mix and finaliser. Stored weight tables were built with it, so every step, down to which words
// each class reads, is part of the stored format.

constexpr uint32_t kFirstMultiplier = 0xCC9E2D51;
constexpr uint32_t kSecondMultiplier = 0x1B873593;
constexpr uint32_t kMixAddend = 0xE6546B64;
constexpr size_t kBlockSize = 20;

uint32_t RotateRight(uint32_t word, int bits) { return word >> bits | word << (32 - bits); }

uint32_t Word(std::string_view bytes, size_t offset) {
  return LoadLittleEndian<uint32_t>(bytes.data() + offset);
}

// Murmur3's scrambling of one word.
uint32_t Scramble(uint32_t word) {
  return RotateRight(word * kFirstMultiplier, 17) * kSecondMultiplier;
}

uint32_t Rotate19Step(uint32_t hash) { return RotateRight(hash, 19) * 5 + kMixAddend; }

// Murmur3's mixing of one word into the hash.
uint32_t MixIn(uint32_t word, uint32_t hash) { return Rotate19Step(hash ^ Scramble(word)); }

uint32_t Finalize(uint32_t hash) {
  hash = (hash ^ hash >> 16) * 0x85EBCA6B;
  hash = (hash ^ hash >> 13) * 0xC2B2AE35;
  return hash ^ hash >> 16;
}

// The short classes take a seed; the unseeded hash calls them with 0.

uint32_t HashUpTo4Bytes(std::string_view bytes, uint32_t seed) {
  uint32_t b = seed;
  uint32_t c = 9;
  for (const char byte : bytes) {
    // Stored tables were built over signed bytes, so 0x80 and above must count as negative.
    b = b * kFirstMultiplier + static_cast<uint32_t>(static_cast<int8_t>(byte));
    c ^= b;
  }
  return Finalize(MixIn(b, MixIn(bytes.size(), c)));
}

// Three words: the first, the last and one from the middle; they overlap below 12 bytes.
uint32_t Hash5To12Bytes(std::string_view bytes, uint32_t seed) {
  const uint32_t length = bytes.size();
  const uint32_t a = length + Word(bytes, 0);
  const uint32_t b = length * 5 + Word(bytes, length - 4);
  const uint32_t c = 9 + Word(bytes, (length >> 1) & 4);
  const uint32_t d = length * 5 + seed;
  return Finalize(seed ^ MixIn(c, MixIn(b, MixIn(a, d))));
}

// Six words, overlapping below 24 bytes.
uint32_t Hash13To24Bytes(std::string_view bytes, uint32_t seed) {
  const uint32_t length = bytes.size();
  const uint32_t middle = length >> 1;
  uint32_t a = Word(bytes, middle - 4);
  const uint32_t b = Word(bytes, 4);
  const uint32_t c = Word(bytes, length - 8);
  const uint32_t d = Word(bytes, middle);
  const uint32_t e = Word(bytes, 0);
  const uint32_t f = Word(bytes, length - 4);
  uint32_t hash = d * kFirstMultiplier + length + seed;
  a = RotateRight(a, 12) + f;
  hash = MixIn(c, hash) + a;
  a = RotateRight(a, 3) + c;
  hash = MixIn(e, hash) + a;
  a = RotateRight(a + f, 12) + d;
  hash = MixIn(b ^ seed, hash) + a;
  return Finalize(hash);
}

// Three lanes, set up from the last 20 bytes and then run over whole 20-byte blocks from the
// start; the last block may overlap those 20 bytes.
uint32_t HashBlocks(std::string_view bytes) {
  const uint32_t length = bytes.size();
  uint32_t h = length;
  uint32_t g = kFirstMultiplier * length;
  uint32_t f = g;
  h = Rotate19Step(h ^ Scramble(Word(bytes, length - 4)));
  h = Rotate19Step(h ^ Scramble(Word(bytes, length - 16)));
  g = Rotate19Step(g ^ Scramble(Word(bytes, length - 8)));
  g = Rotate19Step(g ^ Scramble(Word(bytes, length - 12)));
  f = RotateRight(f + Scramble(Word(bytes, length - 20)), 19) + 113;
  const size_t blocks = (length - 1) / kBlockSize;
  for (size_t start = 0; start < blocks * kBlockSize; start += kBlockSize) {
    const uint32_t a = Word(bytes, start);
    const uint32_t b = Word(bytes, start + 4);
    const uint32_t c = Word(bytes, start + 8);
    const uint32_t d = Word(bytes, start + 12);
    const uint32_t e = Word(bytes, start + 16);
    h = MixIn(d, h + a) + e;
    g = MixIn(c, g + b) + a;
    f = MixIn(b + e * kFirstMultiplier, f + c) + d;
    f += g;
    g += f;
  }
  g = RotateRight(RotateRight(g, 11) * kFirstMultiplier, 17) * kFirstMultiplier;
  f = RotateRight(RotateRight(f, 11) * kFirstMultiplier, 17) * kFirstMultiplier;
  h = RotateRight(Rotate19Step(h + g), 17) * kFirstMultiplier;
  h = RotateRight(Rotate19Step(h + f), 17) * kFirstMultiplier;
  return h;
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
  if (bytes.size() <= 4) return HashUpTo4Bytes(bytes, 0);
  if (bytes.size() <= 12) return Hash5To12Bytes(bytes, 0);
  if (bytes.size() <= 24) return Hash13To24Bytes(bytes, 0);
  return HashBlocks(bytes);
}

}  // namespace base
