#include "tests/support/trie_images/trie_images.h"

#include <cstring>
#include <functional>

namespace test_support {
namespace {

constexpr char kImageStart[] = "We love Marisa.";

// Calls each(at, size) for the images that start at `at`, with the length that the 32 bits
// before give.
void ForEachImage(const std::string& file, const std::function<void(size_t, uint32_t)>& each) {
  for (size_t at = file.find(kImageStart, sizeof(uint32_t)); at != std::string::npos;
       at = file.find(kImageStart, at + 1)) {
    uint32_t size;
    std::memcpy(&size, &file[at - sizeof size], sizeof size);
    each(at, size);
  }
}

}  // namespace

std::map<uint32_t, std::string> TrieImagesOf(const std::vector<std::string>& files) {
  std::map<uint32_t, std::string> images;
  for (const std::string& file : files) {
    ForEachImage(file, [&](size_t at, uint32_t size) {
      if (at + size <= file.size()) images.emplace(size, file.substr(at, size));
    });
  }
  return images;
}

bool WithSampleTrieImages(const std::map<uint32_t, std::string>& samples, std::string* file) {
  bool restored = true;
  ForEachImage(*file, [&](size_t at, uint32_t size) {
    const auto image = samples.find(size);
    if (image == samples.end() || at + size > file->size()) {
      restored = false;
    } else {
      file->replace(at, size, image->second);
    }
  });
  return restored;
}

}  // namespace test_support
