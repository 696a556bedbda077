// The Japanese tokenizer's dataset image, as the tokenizer stage opens it (in place, at an address
// that is a multiple of 8): an image that is taken segments a few texts, with and without
// boundaries, a forbidden boundary and a given reading.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vocalis/japanese/kiru/japanese_tokenizer.h"

namespace {

using speech::kiru::SegmentConstraint;

const char* const kTexts[] = {"ペンを3本買う", "東京駅行",     "犬が12匹",
                              "犬★橋",         "三百二十一円", "あいうえお"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint64_t> image((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  if (size > 0) std::memcpy(image.data(), data, size);
  speech::kiru::JapaneseSegmenter segmenter;
  if (!segmenter.Init(reinterpret_cast<const char*>(image.data()), size)) return 0;
  std::vector<speech::kiru::SegmentRecord> records;
  for (const char* text : kTexts) {
    segmenter.Segment(text, {}, &records);
    const std::vector<SegmentConstraint> constraints = {{SegmentConstraint::BOUNDARY, 3},
                                                        {SegmentConstraint::NO_BOUNDARY, 6},
                                                        {SegmentConstraint::READING, 6, 6, "いぬ"}};
    segmenter.Segment(text, constraints, &records);
  }
  return 0;
}
