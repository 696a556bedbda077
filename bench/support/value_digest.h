// A digest of every bit of some vectors of doubles, by which two builds' answers are compared.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace bench {

// FNV-1a over the bytes of each value, in order.
inline uint64_t DigestOfValues(std::initializer_list<const std::vector<double>*> vectors) {
  uint64_t digest = 0xcbf29ce484222325u;
  for (const std::vector<double>* values : vectors) {
    for (const double value : *values) {
      uint64_t bits;
      std::memcpy(&bits, &value, sizeof(bits));
      for (int byte = 0; byte < 8; ++byte) {
        digest = (digest ^ ((bits >> (8 * byte)) & 0xff)) * 0x100000001b3u;
      }
    }
  }
  return digest;
}

}  // namespace bench
