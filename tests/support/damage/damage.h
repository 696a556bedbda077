// Damaged copies of a valid file, for showing that a reader fails cleanly.
#pragma once

#include <algorithm>
#include <random>
#include <string>

namespace test_support {

// Calls read(const std::string&) with every proper prefix of the file.
template <typename Reader>
void ForEachTruncation(const std::string& file, Reader&& read) {
  for (size_t size = 0; size < file.size(); ++size) read(file.substr(0, size));
}

// One of `count` parts of a test's damaged copies, which together hold each copy once, so that a
// long test can run as several.
struct Part {
  size_t index = 0;
  size_t count = 1;
};

// Calls read(const std::string&) with up to `flips` copies that each have one bit flipped: one in
// each of as many equal stretches of the file, and always the same ones; of those, with every
// part.count-th from the part.index-th on.
template <typename Reader>
void ForEachBitFlip(const std::string& file, Reader&& read, size_t flips = 512, Part part = {}) {
  const uint64_t bits = file.size() * uint64_t{8};
  flips = std::min<uint64_t>(flips, bits);
  std::minstd_rand random;
  for (uint64_t i = 0; i < flips; ++i) {
    const uint64_t first = bits * i / flips;
    const uint64_t bit = first + random() % (bits * (i + 1) / flips - first);
    if (i % part.count != part.index) continue;
    std::string damaged = file;
    damaged[bit / 8] ^= static_cast<char>(1 << bit % 8);
    read(damaged);
  }
}

template <typename Reader>
void ForEachDamagedCopy(const std::string& file, Reader&& read, size_t flips = 512) {
  ForEachTruncation(file, read);
  ForEachBitFlip(file, read, flips);
}

}  // namespace test_support
