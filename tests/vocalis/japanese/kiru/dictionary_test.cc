#include "vocalis/japanese/kiru/dictionary.h"

#include <gmock/gmock.h>

#include "tests/support/kiru_image/kiru_image_writer.h"
#include "vocalis/japanese/kiru/dictionary_file_codec.h"

namespace speech::kiru {
namespace {

using test_support::AlignedImage;
using test_support::DictionaryEntry;
using ::testing::HasSubstr;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (const int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

TEST(ReverseCodec, EncodesSurfacesByScript) {
  const ReverseDictionaryCodec codec;
  struct Case {
    const char* text;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"\u3042\u30A2\u4E9C", Bytes({0x02, 0x56, 0xB1, 0x9C})},
      {"\u4E00", Bytes({0xFD, 0x4E})},
      {"A", Bytes({0xFC, 0x41})},
      {"\uFF5E", Bytes({0xFE, 0xFF, 0x5E})},
      {"\U00020B9F", Bytes({0xFF, 0x02, 0x0B, 0x9F})},
      {"\U00020000", Bytes({0xFF, 0xC2})},
      {"\U00010100", Bytes({0xFF, 0x41, 0x01})},
  };
  for (const Case& c : cases) {
    std::string encoded;
    codec.EncodeValue(c.text, &encoded);
    EXPECT_EQ(encoded, c.bytes) << c.text;
    EXPECT_EQ(codec.EncodedValueLength(c.text), c.bytes.size());
    std::string decoded;
    codec.DecodeValue(encoded, &decoded);
    EXPECT_EQ(decoded, c.text);
    EXPECT_EQ(codec.DecodedValueLength(encoded), strlen(c.text));
  }
  std::string decoded;
  codec.DecodeValue(Bytes({0x02, 0x00, 0x02}), &decoded);
  EXPECT_EQ(decoded, "\u3042");
  codec.DecodeValue(Bytes({0x02, 0xFE, 0x30}), &decoded);
  EXPECT_EQ(decoded, "\u3042");
}

TEST(ReverseCodec, KeyEncodingIsItsOwnInverse) {
  const ReverseDictionaryCodec codec;
  std::string encoded;
  codec.EncodeKey("\u3042", &encoded);
  EXPECT_EQ(encoded, "\x02");
  codec.EncodeKey("#", &encoded);
  EXPECT_EQ(encoded, "\u30FB");
  const std::string reading = "\u3060\u3070\u3090\u309E\u30FC\uFF5E\u4E9Cz";
  codec.EncodeKey(reading, &encoded);
  EXPECT_EQ(encoded, Bytes({0x40, 0x60, 0x50, 0x5E, 0x24, 0x25}) + "\u4E9C\u308A");
  std::string twice;
  codec.DecodeKey(encoded, &twice);
  EXPECT_EQ(twice, reading);
}

TEST(ReverseCodec, DecodesTheFrequentPosTokenByteForByte) {
  const ReverseDictionaryCodec codec;
  TokenInfo token;
  bool more = true;
  size_t read = 0;
  const std::string bytes = Bytes({0x88, 0x85, 0x03, 0x10, 0x00, 0x00});
  ASSERT_TRUE(codec.DecodeToken(bytes, &token, &more, &read));
  EXPECT_FALSE(more);
  EXPECT_EQ(read, 6u);
  EXPECT_EQ(token.cost, 0x500);
  EXPECT_EQ(token.pos_type, TokenInfo::kFrequentPos);
  EXPECT_EQ(token.id_in_frequent_pos_map, 3);
  EXPECT_EQ(token.value_id, 16);
  EXPECT_FALSE(token.has_accent);
  EXPECT_FALSE(codec.DecodeToken(bytes.substr(0, 5), &token, &more, &read));
}

TEST(ReverseCodec, TokenListsRoundTripInEveryForm) {
  const ReverseDictionaryCodec codec;
  std::vector<TokenInfo> tokens(5);
  tokens[0] = {70000, TokenInfo::kDefaultPos, -1, true, 3, 0x7FFF, false, 4095, 17};
  tokens[1] = {5, TokenInfo::kSameAsPrevPos, -1, false, 0, 0x300, true, 0, 0};
  tokens[2] = {6, TokenInfo::kFrequentPos, 9, true, 0, 12, false, 0, 0};
  tokens[3] = {0xFFFFFF, TokenInfo::kDefaultPos, -1, true, 7, 0, false, 300, 300};
  tokens[4] = {0, TokenInfo::kDefaultPos, -1, false, 0, 1, false, 1, 2};
  std::string bytes;
  codec.EncodeTokens(tokens, &bytes);
  std::vector<TokenInfo> decoded;
  ASSERT_TRUE(codec.DecodeTokens(bytes, &decoded));
  ASSERT_EQ(decoded.size(), tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(decoded[i].value_id, tokens[i].value_id);
    EXPECT_EQ(decoded[i].cost, tokens[i].cost);
    EXPECT_EQ(decoded[i].has_accent, tokens[i].has_accent);
    EXPECT_EQ(decoded[i].accent_type, tokens[i].accent_type);
    if (tokens[i].pos_type == TokenInfo::kDefaultPos) {
      EXPECT_EQ(decoded[i].lid, tokens[i].lid);
      EXPECT_EQ(decoded[i].rid, tokens[i].rid);
    } else {
      EXPECT_EQ(decoded[i].pos_type, tokens[i].pos_type);
    }
  }
  EXPECT_EQ(decoded[2].id_in_frequent_pos_map, 9);
}

TEST(ReverseCodec, RefusesTokensBeyondTheForm) {
  const ReverseDictionaryCodec codec;
  std::string bytes;
  auto token = [](auto change) {
    TokenInfo t;
    change(&t);
    return std::vector<TokenInfo>{t};
  };
  EXPECT_DEATH(codec.EncodeTokens(token([](TokenInfo* t) { t->lid = 4096; }), &bytes),
               "Too large pos id: lid 4096, rid 0");
  EXPECT_DEATH(codec.EncodeTokens(token([](TokenInfo* t) { t->cost = 0x8000; }), &bytes),
               "CHECK \\[\\(token->cost\\) <= \\(kCostMax\\)\\] Assuming cost is within 15bits.");
  EXPECT_DEATH(codec.EncodeTokens(
                   token([](TokenInfo* t) { t->has_accent = true, t->accent_type = 8; }), &bytes),
               "CHECK \\[\\(token_info.accent_type\\) <= \\(kCrammedAccentMax\\)\\]");
  EXPECT_DEATH(codec.EncodeTokens(token([](TokenInfo* t) {
                                    t->pos_type = TokenInfo::kFrequentPos,
                                    t->id_in_frequent_pos_map = -1;
                                  }),
                                  &bytes),
               "CHECK \\[\\(id\\) >= \\(0\\)\\]");
  EXPECT_DEATH(codec.EncodeTokens(token([](TokenInfo* t) { t->value_id = 1 << 24; }), &bytes),
               "Too large word trie: ID = 16777216, limit = 16777215");
  EXPECT_DEATH(codec.EncodeTokens(
                   token([](TokenInfo* t) { t->pos_type = TokenInfo::kSameAsPrevPos; }), &bytes),
               "First token cannot become the SameAsPrevPos.");
}

// A tally of what a lookup reports, "surface:reading/cost/lid/rid" per token.
class Recorder : public Dictionary::Callback {
 public:
  ResultType OnToken(std::string_view surface, const DictionaryToken& token) override {
    seen.push_back(std::string(surface) + ":" + token.value + "/" + std::to_string(token.cost) +
                   "/" + std::to_string(token.lid) + "/" + std::to_string(token.rid));
    return TRAVERSE_CONTINUE;
  }
  std::vector<std::string> seen;
};

TEST(SystemDictionary, ReportsEveryPrefixSurfaceAsBruteForceDoes) {
  const std::vector<DictionaryEntry> entries = {
      {"\u65E5", "\u306B\u3061", 1000, 10, 10, -1},
      {"\u65E5", "\u3072", 512, 10, 10, 1},
      {"\u65E5", "\u304B", 700, 3, 4, -1},
      {"\u65E5\u672C", "\u306B\u307B\u3093", 300, 7, 7, 2},
      {"\u65E5\u672C\u8A9E", "\u306B\u307B\u3093\u3054", 256, 20, 21, 0},
      {"\u672C", "\u307B\u3093", 100, 20, 21, -1},
      {"\u8A9E", "\u3054", 90, 5, 6, 3},
      {"\u3042", "\u3042", 10, 2, 2, -1},
      {"\u3042\u3081", "\u3042\u3081", 20, 2, 2, -1},
      {"\u30A2\u30E1", "\u3042\u3081", 30, 4095, 1, -1},
      {"A", "\u3048\u30FC", 40, 1, 4095, -1},
      {"AB", "\u3048\u30FC\u3073\u30FC", 50, 3, 4, 7},
      {"\u4E00", "\u3044\u3061", 60, 8, 9, -1},
      {"\u4E00\u4E00", "\u3044\u3061\u3044\u3061", 70, 8, 9, -1},
      {"\U00020B9F", "\u3057\u304B", 80, 11, 12, -1},
      {"\u96E8", "\u3042\u3081", 90, 5, 6, 1},
      {"\u96E8\u6C34", "\u3046\u3059\u3044", 0, 20, 21, -1},
      {"\u6C34", "\u307F\u305A", 110, 13, 13, 0},
      {"\u6C34", "\u3059\u3044", 120, 14, 14, -1},
      {"\uFF5E", "\u3055\u3093", 130, 15, 16, -1},
  };
  const AlignedImage image(test_support::WriteSystemDictionary(entries));
  const ReverseDictionaryCodec codec;
  Dictionary dictionary;
  ASSERT_TRUE(dictionary.Open(&codec, image.data(), image.size()));

  for (const std::string text :
       {"\u65E5\u672C\u8A9E\u3067\u3059", "\u3042\u3081\u96E8", "AB\u4E00", "\u4E00\u4E00\u4E00",
        "\U00020B9F\u6C34", "\u96E8\u6C34", "\u6C34", "\uFF5E!", "x\u65E5", ""}) {
    std::vector<std::string> expected;
    for (size_t length = 1; length <= text.size(); ++length) {
      for (const DictionaryEntry& e : entries) {
        if (e.surface != text.substr(0, length)) continue;
        const std::string reading =
            e.reading + (e.accent >= 0 ? "_" + std::to_string(e.accent) : "");
        expected.push_back(e.surface + ":" + reading + "/" + std::to_string(e.cost) + "/" +
                           std::to_string(e.lid) + "/" + std::to_string(e.rid));
      }
    }
    Recorder recorder;
    dictionary.LookupPrefix(text, &recorder);
    EXPECT_EQ(recorder.seen, expected) << text;
  }
}

TEST(SystemDictionary, CallbacksCanSkipAndStop) {
  const std::vector<DictionaryEntry> entries = {{"\u3042", "\u3042", 1, 1, 1},
                                                {"\u3042", "\u3044", 2, 1, 1},
                                                {"\u3042\u3044", "\u3046", 3, 2, 2}};
  const AlignedImage image(test_support::WriteSystemDictionary(entries));
  const ReverseDictionaryCodec codec;
  Dictionary dictionary;
  ASSERT_TRUE(dictionary.Open(&codec, image.data(), image.size()));

  struct FirstTokens : Recorder {
    ResultType OnToken(std::string_view surface, const DictionaryToken& token) override {
      Recorder::OnToken(surface, token);
      return TRAVERSE_NEXT_KEY;
    }
  } first;
  dictionary.LookupPrefix("\u3042\u3044", &first);
  EXPECT_EQ(first.seen.size(), 2u);

  struct SkipShort : Recorder {
    ResultType OnKey(std::string_view surface, size_t length) override {
      lengths.push_back(length);
      return length == 3 ? TRAVERSE_NEXT_KEY : TRAVERSE_CONTINUE;
    }
    std::vector<size_t> lengths;
  } skip;
  dictionary.LookupPrefix("\u3042\u3044", &skip);
  EXPECT_EQ(skip.lengths, (std::vector<size_t>{3, 6}));
  EXPECT_EQ(skip.seen, std::vector<std::string>{"\u3042\u3044:\u3046/3/2/2"});

  struct Stop : Recorder {
    ResultType OnToken(std::string_view surface, const DictionaryToken& token) override {
      Recorder::OnToken(surface, token);
      return TRAVERSE_DONE;
    }
  } stop;
  dictionary.LookupPrefix("\u3042\u3044", &stop);
  EXPECT_EQ(stop.seen.size(), 1u);
}

TEST(SystemDictionary, RefusesMissingSections) {
  const ReverseDictionaryCodec codec;
  Dictionary dictionary;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(dictionary.Open(nullptr, nullptr, 0));
  const std::string empty = DictionaryFileCodec().WriteSections({});
  const AlignedImage image(empty);
  EXPECT_FALSE(dictionary.Open(&codec, image.data(), image.size()));
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_THAT(logged, HasSubstr("codec must not be nullptr"));
  EXPECT_THAT(logged, HasSubstr("Failed to open key trie image."));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(codec.ReadTokenForReverseLookup("", nullptr, nullptr));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              ::testing::AllOf(HasSubstr("ime/kiru/tokenizer/reverse_codec("),
                               HasSubstr("ReadTokenForReverseLookup() is not supported.")));

  // A section that is there but does not open fails with the line of its structure.
  const std::string trie = test_support::WriteLoudsTrie({"a"});
  const std::string broken = DictionaryFileCodec().WriteSections(
      {{"key", trie}, {"value", std::string(8, '\0')}, {"tokens", ""}, {"freq_pos", ""}});
  const AlignedImage broken_image(broken);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(dictionary.Open(&codec, broken_image.data(), broken_image.size()));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("Failed to open value trie image."));
}

}  // namespace
}  // namespace speech::kiru
