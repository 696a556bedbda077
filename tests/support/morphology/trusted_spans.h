// Damage outside the trie images of a file. The trie library checks the sizes of an image but
// trusts what it holds, so only the bytes around the images can be damaged for a reader to refuse.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "vocalis/framework/file/file_resource.h"

namespace test_support {

// Byte ranges [first, second) of a file.
using TrustedSpans = std::vector<std::pair<size_t, size_t>>;

// Runs `write` and, with `spans`, records what it wrote as one span.
template <typename Write>
bool WriteTrusted(TrustedSpans* spans, speech::tts::FileResource& file, Write&& write) {
  const size_t begin = file.tell();
  const bool written = write();
  if (spans != nullptr) spans->emplace_back(begin, file.tell());
  return written;
}

// Calls read(const std::string&) with copies of the file that each have one bit flipped, at every
// `stride`-th byte outside the spans.
template <typename Reader>
void ForEachBitFlipOutside(const std::string& file, const TrustedSpans& spans, Reader&& read,
                           size_t stride = 1) {
  for (size_t byte = 0; byte < file.size(); byte += stride) {
    bool trusted = false;
    for (const auto& [first, end] : spans) trusted = trusted || (byte >= first && byte < end);
    if (trusted) continue;
    std::string damaged = file;
    damaged[byte] ^= static_cast<char>(1 << (byte * 5 % 8));
    read(damaged);
  }
}

}  // namespace test_support
