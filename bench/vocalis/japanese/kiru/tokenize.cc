// Tokenising is linear in the text's length: a text eight times as long takes eight times as long.
#include <random>

#include "base/logging.h"
#include "bench/support/ratio.h"
#include "tests/support/kiru_image/kiru_image_writer.h"
#include "vocalis/japanese/kiru/japanese_tokenizer.h"

namespace speech::kiru {
namespace {

constexpr int kPosCount = 40;

std::string Dataset(const std::vector<std::string>& letters, std::mt19937* random) {
  std::vector<test_support::DictionaryEntry> entries;
  for (int i = 0; i < 2000; ++i) {
    std::string surface;
    for (int n = 1 + (*random)() % 4; n > 0; --n) surface += letters[(*random)() % letters.size()];
    entries.push_back({surface, surface, int((*random)() % 5000), uint16_t(1 + (*random)() % 30),
                       uint16_t(1 + (*random)() % 30), -1});
  }
  test_support::DatasetContents contents;
  contents.dictionary = test_support::WriteSystemDictionary(entries);
  std::vector<int> defaults(kPosCount, 500);
  std::vector<std::vector<int>> costs(kPosCount, std::vector<int>(kPosCount));
  for (auto& row : costs) {
    for (int& cost : row) cost = (*random)() % 2000;
  }
  contents.connection = test_support::WriteConnector(defaults, costs, 1);
  for (int id = 0; id < kPosCount; ++id) contents.pos_strings.push_back("pos" + std::to_string(id));
  contents.rule_ids.assign(22, 35);
  contents.range_lists.assign(22, {});
  return test_support::WriteDatasetImage(contents);
}

void Run() {
  std::mt19937 random(17);
  std::vector<std::string> letters;
  for (char32_t c = 0x3042; c < 0x3042 + 20; ++c) {
    std::string letter;
    letter += static_cast<char>(0xE0 | (c >> 12));
    letter += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    letter += static_cast<char>(0x80 | (c & 0x3F));
    letters.push_back(letter);
  }
  const test_support::AlignedImage image(Dataset(letters, &random));
  JapaneseSegmenter segmenter;
  CHECK(segmenter.Init(image.data(), image.size()));

  std::string text;
  for (int i = 0; i < 2000; ++i) text += letters[random() % letters.size()];
  std::string long_text;
  for (int i = 0; i < 8; ++i) long_text += text;

  std::vector<SegmentRecord> records;
  const double short_time = bench::Seconds([&] {
    for (int i = 0; i < 8; ++i) CHECK(segmenter.Segment(text, {}, &records));
  });
  const double long_time =
      bench::Seconds([&] { CHECK(segmenter.Segment(long_text, {}, &records)); });
  bench::PrintRatio("tokenise 16000 characters / 8 x 2000 characters", long_time, short_time,
                    "<= 1.3");
}

}  // namespace
}  // namespace speech::kiru

int main() { speech::kiru::Run(); }
