#include "vocalis/storage/trie/marisa_trie.h"

#include <gmock/gmock.h>

namespace speech {
namespace {

const std::vector<std::string> kKeys = {"a", "ab", "abc", "b\xC3\xA9", std::string("z\0z", 3)};

void ExpectHoldsKeys(const std::unique_ptr<MarisaTrie>& trie) {
  ASSERT_NE(trie, nullptr);
  EXPECT_EQ(TrieSize(*trie), kKeys.size());
  for (const std::string& key : kKeys) EXPECT_EQ(TrieRestore(*trie, TrieLookup(*trie, key)), key);
  EXPECT_EQ(TrieLookup(*trie, "b"), -1);
  EXPECT_EQ(TrieLookup(*trie, {}), -1);
  EXPECT_EQ(TrieRestore(*trie, kKeys.size()), "");

  std::string prefix;
  EXPECT_TRUE(TrieLongestPrefix(*trie, "abcd", &prefix));
  EXPECT_EQ(prefix, "abc");
  EXPECT_TRUE(TrieLongestPrefix(*trie, "ax", &prefix));
  EXPECT_FALSE(TrieLongestPrefix(*trie, "b", &prefix));
  EXPECT_EQ(prefix, "a");
}

TEST(MarisaTrie, BuiltCopiedAndMappedTriesAnswerAlike) {
  const auto built = MarisaTrie::Build(kKeys);
  ExpectHoldsKeys(built);
  std::string image;
  ASSERT_TRUE(TrieSerialize(*built, &image));
  ExpectHoldsKeys(MarisaTrie::Read(std::string(image)));
  for (const size_t offset : {0, 1, 4}) {
    const std::string shifted = std::string(offset, ' ') + image;
    ExpectHoldsKeys(MarisaTrie::Map(shifted.data() + offset, image.size()));
  }
}

TEST(MarisaTrie, LogsTheLibrarysFailures) {
  std::string image;
  ASSERT_TRUE(TrieSerialize(*MarisaTrie::Build(kKeys), &image));
  testing::internal::CaptureStderr();
  EXPECT_EQ(MarisaTrie::Build(kKeys, -1), nullptr);
  EXPECT_EQ(MarisaTrie::Map(image.data(), image.size() - 1), nullptr);
  EXPECT_EQ(MarisaTrie::Read(std::string(100, 'x')), nullptr);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::ContainsRegex(":[0-9]+\\] MARISA_CODE_ERROR: failed to build\n.*"
                                     "MARISA_IO_ERROR: failed to read from map\n.*"
                                     "MARISA_FORMAT_ERROR: failed to read from stream\n"));
}

}  // namespace
}  // namespace speech
