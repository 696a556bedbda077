#include "vocalis/japanese/kiru/dataset_reader.h"

#include <gmock/gmock.h>

#include <functional>

#include "tests/support/kiru_image/kiru_image_writer.h"
#include "vocalis/japanese/kiru/bit_vector_based_array.h"
#include "vocalis/japanese/kiru/connector.h"
#include "vocalis/japanese/kiru/dictionary_file_codec.h"
#include "vocalis/japanese/kiru/louds_trie.h"

namespace speech::kiru {
namespace {

using test_support::AlignedImage;
using test_support::DatasetContents;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// The big-endian bytes of a dataset, written out by hand.
std::string HandWrittenImage(const std::string& dictionary) {
  std::string image;
  image += std::string("\0\0\0", 3) + static_cast<char>(dictionary.size()) + dictionary;
  image += std::string((4 - dictionary.size() % 4) % 4, 'p');
  image += std::string("\0\0\0\x02xy", 6);                               // connection data
  image += std::string("\0\0\0\x02N\0V\0", 8);                           // parts of speech
  image += std::string("\0\0\0\x01\x01\x02", 6);                         // one rule id: 0x0102
  image += std::string("\0\0\0\x02\0\0\0\x01\0\x03\0\x05\0\0\0\0", 16);  // lists {[3, 5]}, {}
  image += std::string("\0\0\0\x01k\0v\0", 8);                           // counter suffixes
  image += std::string("\0\0\0\x01r\0", 6);                              // readings
  image += std::string(
      "\0\0\0\x01"
      "B\0\0\x07",
      8);                                                      // big units
  image += std::string("\0\0\0\0", 4);                         // small units
  image += std::string("\0\0\0\x01\0\0\0\x09\0\0\x01\0", 12);  // sound changes
  image += std::string("\0\0\0\0\0\0\0\0", 8);                 // digits, counters
  return image;
}

TEST(DatasetReader, ReadsHandWrittenChunksAndPadding) {
  for (const std::string dictionary : {"12345", "12345678"}) {
    const std::string bytes = HandWrittenImage(dictionary);
    const AlignedImage image(bytes);
    DatasetImage dataset;
    ASSERT_TRUE(ReadDatasetImage(image.data(), image.size(), &dataset)) << dictionary;
    EXPECT_EQ(dataset.dictionary, dictionary);
    EXPECT_EQ(dataset.connection, "xy");
    EXPECT_THAT(dataset.pos_strings, ElementsAre("N", "V"));
    EXPECT_THAT(dataset.rule_ids, ElementsAre(0x0102, 0xFFFF));
    ASSERT_EQ(dataset.range_lists.size(), 3u);
    EXPECT_EQ(dataset.range_lists[0][0].lower, 3);
    EXPECT_EQ(dataset.range_lists[0][0].upper, 5);
    EXPECT_EQ(dataset.range_lists[0][1].lower, 0xFFFF);
    EXPECT_EQ(dataset.range_lists[1][0].upper, 0xFFFF);
    EXPECT_EQ(dataset.range_lists[2], nullptr);
    EXPECT_THAT(dataset.counter_suffixes, ElementsAre(Pair("k", "v")));
    const KanjiNumberModel& numbers = dataset.kanji_numbers;
    EXPECT_THAT(numbers.readings, ElementsAre("r"));
    EXPECT_THAT(numbers.big_units, ElementsAre(Pair("B", 7)));
    EXPECT_TRUE(numbers.small_units.empty());
    EXPECT_THAT(numbers.sound_changes, ElementsAre(Pair(9u, 256u)));
    EXPECT_TRUE(numbers.digits.empty() && numbers.counters.empty());
  }
}

TEST(DatasetReader, WriterMakesTheHandWrittenBytes) {
  DatasetContents contents;
  contents.dictionary = "12345";
  contents.connection = "xy";
  contents.pos_strings = {"N", "V"};
  contents.rule_ids = {0x0102};
  contents.range_lists = {{{3, 5}}, {}};
  contents.counter_suffixes = {{"k", "v"}};
  contents.readings = {"r"};
  contents.big_units = {{"B", 7}};
  contents.sound_changes = {{9, 256}};
  std::string expected = HandWrittenImage("12345");
  std::replace(expected.begin() + 9, expected.begin() + 12, 'p', '\0');
  EXPECT_EQ(test_support::WriteDatasetImage(contents), expected);
}

TEST(DatasetReader, RefusesDamagedImagesWithTheFailedChunk) {
  const std::string good = HandWrittenImage("12345678");
  struct Case {
    std::string bytes;
    std::vector<const char*> lines;
  };
  const std::vector<Case> cases = {
      {good + "x", {"Unknown data chunk is present"}},
      {good.substr(0, 2),
       {"4 bytes are expected for uint32. Actual = 2 bytes", "Failed to read array of char",
        "Failed to read the dictionary chunk"}},
      {HandWrittenImage("12345").substr(0, 10),
       {"Cannot read 3 bytes from source of length 1", "Failed to skip padding: padding size = 3"}},
      {good.substr(0, 17),
       {"Cannot read 2 bytes from source of length 1", "Failed to read an array of char of size 2",
        "Failed to read the connection data chunk"}},
      {good.substr(0, 25),
       {"Cannot read 2 bytes from source of length 1",
        "Failed to read 1-th C-string of an array of C-strings",
        "Failed to read the POS string array chunk"}},
      {good.substr(0, 31), {"Failed to read rule ID (0/1)"}},
      {good.substr(0, 43), {"Failed to read upper bound (0/1)"}},
      {good.substr(0, 52),
       {"At least 1 byte is expected for StringPiece. Actual = empty",
        "Failed to read the 0-th key", "Failed to read counter suffix pronunciation type chunk"}},
      {good.substr(0, good.size() - 1),
       {"Failed to read the size of a map", "Failed to read Kanji number model chunk"}},
  };
  for (const Case& c : cases) {
    const AlignedImage image(c.bytes);
    testing::internal::CaptureStderr();
    DatasetImage dataset;
    EXPECT_FALSE(ReadDatasetImage(image.data(), image.size(), &dataset));
    const std::string logged = testing::internal::GetCapturedStderr();
    for (const char* line : c.lines) EXPECT_THAT(logged, HasSubstr(line));
  }
}

TEST(DatasetReader, RefusesAMisalignedDictionary) {
  const std::string bytes = "x" + HandWrittenImage("1234");
  const AlignedImage image(bytes);
  testing::internal::CaptureStderr();
  DatasetImage dataset;
  EXPECT_FALSE(ReadDatasetImage(image.data() + 1, image.size() - 1, &dataset));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("Array is not aligned at 4 byte boundary"));
}

TEST(DictionaryFileCodec, ReadsSectionsBackWhateverThePadding) {
  DictionaryFileCodec codec;
  const std::string file = codec.WriteSections({{"key", "12345"}, {"tokens", "abcd"}});
  // magic, 5 "key\0" "12345" + 3, 4 "tokens\0" + 1 "abcd", 0
  ASSERT_EQ(file.size(), 4u + 4 + 4 + 8 + 4 + 8 + 4 + 4);
  const AlignedImage image(file);
  std::vector<DictionaryFileSection> sections;
  ASSERT_TRUE(codec.ReadSections(image.data(), image.size(), &sections));
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(DictionaryFileCodec::Find(sections, "key")->data, "12345");
  EXPECT_EQ(DictionaryFileCodec::Find(sections, "tokens")->data, "abcd");
  EXPECT_EQ(DictionaryFileCodec::Find(sections, "value"), nullptr);

  testing::internal::CaptureStderr();
  EXPECT_FALSE(codec.ReadSections(image.data(), image.size() - 8, &sections));
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("section tokens runs past"));
}

TEST(DictionaryFileCodec, AFirstLengthOfZeroMeansNoSectionsAndAWrongMagicFails) {
  const std::string file("\x6D\xDD\x32\x01\0\0\0\0", 8);
  const AlignedImage image(file);
  std::vector<DictionaryFileSection> sections = {{"stale", ""}};
  ASSERT_TRUE(DictionaryFileCodec().ReadSections(image.data(), image.size(), &sections));
  EXPECT_TRUE(sections.empty());
  std::string wrong = file;
  wrong[0] = 0;
  for (size_t length : {size_t{8}, size_t{3}}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DictionaryFileCodec().ReadSections(AlignedImage(wrong).data(), length, &sections));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("invalid dictionary file magic"));
  }
}

// Each structure's lines name the source that the tokenizer's log readers know it by.
TEST(DatasetImage, EachStructureNamesItsSourceInItsLines) {
  const AlignedImage short_image(std::string(2, '\0'));
  const auto* bytes = reinterpret_cast<const uint8_t*>(short_image.data());
  struct Case {
    const char* source;
    std::function<bool()> open;
  };
  const Case cases[] = {
      {"ime/kiru/tokenizer/dataset_reader(",
       [&] {
         DatasetImage dataset;
         return ReadDatasetImage(short_image.data(), short_image.size(), &dataset);
       }},
      {"ime/kiru/dictionary/file/codec(",
       [&] {
         std::vector<DictionaryFileSection> sections;
         return DictionaryFileCodec().ReadSections(short_image.data(), short_image.size(),
                                                   &sections);
       }},
      {"ime/kiru/storage/louds/louds_trie(",
       [&] { return LoudsTrie().Open(bytes, short_image.size()); }},
      {"ime/kiru/storage/louds/bit_vector_based_array(",
       [&] { return BitVectorBasedArray().Open(bytes, short_image.size()); }},
      {"ime/kiru/converter/connector(",
       [&] { return Connector().Open(bytes, short_image.size()); }},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.open()) << c.source;
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(c.source));
  }
}

}  // namespace
}  // namespace speech::kiru
