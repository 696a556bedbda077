#include "vocalis/japanese/kiru/reverse_codec.h"

#include "vocalis/japanese/kiru/logging.h"
#include "vocalis/japanese/kiru/text_util.h"

#undef LOG_SOURCE
#define LOG_SOURCE "ime/kiru/tokenizer/reverse_codec"

namespace speech::kiru {
namespace {

// Flags byte.
constexpr uint8_t kLastTokenFlag = 0x80;
constexpr uint8_t kValueIdTwoBytesFlag = 0x40;
constexpr uint8_t kPosTypeFlagMask = 0x30;
constexpr uint8_t kFrequentPosFlag = 0x00;
constexpr uint8_t kFullPosFlag = 0x10;
constexpr uint8_t kSingleIdPosFlag = 0x20;
constexpr uint8_t kSameAsPrevPosFlag = 0x30;
constexpr uint8_t kNoAccentFlag = 0x08;
constexpr uint8_t kAccentTypeMask = 0x07;
// First cost byte.
constexpr uint8_t kCrammedCostFlag = 0x80;

// Surface bytes.
constexpr uint8_t kHiraganaOffsetEnd = 0x54;
constexpr uint8_t kKatakanaOffsetEnd = 0xB0;
constexpr uint8_t kKanjiEnd = 0xFB;
constexpr uint8_t kLatin1Mark = 0xFC;
constexpr uint8_t kLowZeroMark = 0xFD;
constexpr uint8_t kTwoByteMark = 0xFE;
constexpr uint8_t kSupplementaryMark = 0xFF;
constexpr uint8_t kNoMiddleByte = 0x80;
constexpr uint8_t kNoLowByte = 0x40;
constexpr char32_t kHiraganaBase = 0x3040;
constexpr char32_t kKatakanaBase = 0x304C;
constexpr uint8_t kKanjiShift = 0x63;

// A reading's code point swapped with its one-byte stand-in, by blocks of (first, last, offset).
struct KeyBlock {
  char32_t first;
  char32_t last;
  char32_t offset;
};
constexpr KeyBlock kKeyBlocks[] = {
    {0x3041, 0x305F, 0x3040},
    {0x3060, 0x306F, 0x3020},
    {0x3070, 0x308F, 0x3010},
    {0x3090, 0x309E, 0x3040},
};
constexpr std::pair<char32_t, char32_t> kKeySwaps[] = {
    {0x30FB, 0x23}, {0x30FC, 0x24}, {0xFF5E, 0x25}};

char32_t MapKeyCodePoint(char32_t c) {
  for (const KeyBlock& block : kKeyBlocks) {
    if (c >= block.first && c <= block.last) return c - block.offset;
    if (c >= block.first - block.offset && c <= block.last - block.offset) return c + block.offset;
  }
  for (const auto& [kana, stand_in] : kKeySwaps) {
    if (c == kana) return stand_in;
    if (c == stand_in) return kana;
  }
  return c;
}

void EncodeValueCodePoint(char32_t c, std::string* out) {
  auto put = [out](uint32_t byte) { out->push_back(static_cast<char>(byte)); };
  const uint32_t high = (c >> 8) & 0xFF;
  const uint32_t low = c & 0xFF;
  if (c >= 0x3041 && c <= 0x3094) {
    put(c - kHiraganaBase);
  } else if (c >= 0x30A1 && c <= 0x30FC) {
    put(c - kKatakanaBase);
  } else if (c < 0x100) {
    put(kLatin1Mark);
    put(c);
  } else if (c <= 0xFFFF && low == 0) {
    put(kLowZeroMark);
    put(high);
  } else if (c >= 0x4E00 && c <= 0x97FF) {
    put(high + kKanjiShift);
    put(low);
  } else if (c <= 0xFFFF) {
    put(kTwoByteMark);
    put(high);
    put(low);
  } else if (c <= 0x10FFFF) {
    put(kSupplementaryMark);
    put((c >> 16) | (high == 0 ? kNoMiddleByte : 0) | (low == 0 ? kNoLowByte : 0));
    if (high != 0) put(high);
    if (low != 0) put(low);
  } else {
    put(kTwoByteMark);
    put(high);
    put(low);
  }
}

// The code point at the front of `bytes` and the bytes it takes; 0 and 0 at a zero byte or a
// cut-short one.
std::pair<char32_t, size_t> DecodeValueCodePoint(std::string_view bytes) {
  auto at = [bytes](size_t i) -> uint32_t { return static_cast<uint8_t>(bytes[i]); };
  const uint32_t b = at(0);
  if (b == 0) return {0, 0};
  if (b <= kHiraganaOffsetEnd) return {kHiraganaBase + b, 1};
  if (b <= kKatakanaOffsetEnd) return {kKatakanaBase + b, 1};
  if (bytes.size() < 2) return {0, 0};
  if (b <= kKanjiEnd) return {(b - kKanjiShift) * 256 + at(1), 2};
  if (b == kLatin1Mark) return {at(1), 2};
  if (b == kLowZeroMark) return {at(1) * 256, 2};
  if (b == kTwoByteMark) {
    if (bytes.size() < 3) return {0, 0};
    return {at(1) * 256 + at(2), 3};
  }
  const uint32_t flags = at(1);
  char32_t c = (flags & 0x1F) * 65536;
  size_t length = 2;
  for (const uint8_t absent : {kNoMiddleByte, kNoLowByte}) {
    if (flags & absent) continue;
    if (bytes.size() <= length) return {0, 0};
    c += at(length++) * (absent == kNoMiddleByte ? 256 : 1);
  }
  return {c, length};
}

size_t Utf8Length(char32_t c) {
  std::string bytes;
  AppendCodePoint(c, &bytes);
  return bytes.size();
}

}  // namespace

void ReverseDictionaryCodec::EncodeKey(std::string_view text, std::string* out) const {
  out->clear();
  for (const char32_t c : DecodeUtf8(text)) AppendCodePoint(MapKeyCodePoint(c), out);
}

void ReverseDictionaryCodec::EncodeValue(std::string_view text, std::string* out) const {
  out->clear();
  for (const char32_t c : DecodeUtf8(text)) EncodeValueCodePoint(c, out);
}

void ReverseDictionaryCodec::DecodeValue(std::string_view bytes, std::string* out) const {
  out->clear();
  while (!bytes.empty()) {
    const auto [c, length] = DecodeValueCodePoint(bytes);
    if (length == 0) break;
    AppendCodePoint(c, out);
    bytes.remove_prefix(length);
  }
}

size_t ReverseDictionaryCodec::EncodedValueLength(std::string_view text) const {
  std::string encoded;
  EncodeValue(text, &encoded);
  return encoded.size();
}

size_t ReverseDictionaryCodec::DecodedValueLength(std::string_view bytes) const {
  size_t total = 0;
  while (!bytes.empty()) {
    const auto [c, length] = DecodeValueCodePoint(bytes);
    if (length == 0) break;
    total += Utf8Length(c);
    bytes.remove_prefix(length);
  }
  return total;
}

bool ReverseDictionaryCodec::DecodesWhole(std::string_view bytes) const {
  if (bytes.empty()) return false;
  while (!bytes.empty()) {
    const size_t length = DecodeValueCodePoint(bytes).second;
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

void ReverseDictionaryCodec::EncodeTokens(const std::vector<TokenInfo>& tokens,
                                          std::string* output) const {
  // Besides the format's limits, a negative accent type, value id or cost is refused fatally:
  // its bytes would be written as those of some other, large value.
  const size_t start = output->size();
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TokenInfo& token = tokens[i];
    KIRU_CHECK(token.lid <= kPosMax && token.rid <= kPosMax)
        << "Too large pos id: lid " << token.lid << ", rid " << token.rid;
    uint8_t flags = 0;
    if (token.pos_type == TokenInfo::kFrequentPos) {
      flags = kFrequentPosFlag;
    } else if (token.pos_type == TokenInfo::kSameAsPrevPos) {
      flags = kSameAsPrevPosFlag;
    } else {
      flags = token.lid == token.rid ? kSingleIdPosFlag : kFullPosFlag;
    }
    if (i == 0) {
      KIRU_CHECK_NE(flags & kPosTypeFlagMask, kSameAsPrevPosFlag)
          << "First token cannot become the SameAsPrevPos.";
    }
    if (token.has_accent) {
      KIRU_CHECK_WITH_TEXT(token.accent_type <= kCrammedAccentMax,
                           "(token_info.accent_type) <= (kCrammedAccentMax)");
      KIRU_CHECK_GE(token.accent_type, 0);
      flags |= token.accent_type;
    } else {
      flags |= kNoAccentFlag;
    }
    KIRU_CHECK_LE(token.value_id, kValueIdMax)
        << "Too large word trie: ID = " << token.value_id << ", limit = " << kValueIdMax;
    KIRU_CHECK_GE(token.value_id, 0);
    const bool two_byte_id = token.value_id <= 0xFFFF;
    if (two_byte_id) flags |= kValueIdTwoBytesFlag;
    if (i + 1 == tokens.size()) flags |= kLastTokenFlag;
    output->push_back(static_cast<char>(flags));

    KIRU_CHECK_WITH_TEXT(token.cost <= kCostMax, "(token->cost) <= (kCostMax)")
        << "Assuming cost is within 15bits.";
    KIRU_CHECK_GE(token.cost, 0);
    if (token.crammed_cost) {
      output->push_back(static_cast<char>(kCrammedCostFlag | (token.cost >> 8)));
    } else {
      output->push_back(static_cast<char>(token.cost >> 8));
      output->push_back(static_cast<char>(token.cost & 0xFF));
    }

    switch (flags & kPosTypeFlagMask) {
      case kFrequentPosFlag:
        KIRU_CHECK_WITH_TEXT(token.id_in_frequent_pos_map >= 0, "(id) >= (0)");
        output->push_back(static_cast<char>(token.id_in_frequent_pos_map));
        break;
      case kFullPosFlag:
        output->push_back(static_cast<char>(token.lid & 0xFF));
        output->push_back(static_cast<char>((token.lid >> 8) | ((token.rid & 0x0F) << 4)));
        output->push_back(static_cast<char>(token.rid >> 4));
        break;
      case kSingleIdPosFlag:
        output->push_back(static_cast<char>(token.lid & 0xFF));
        output->push_back(static_cast<char>(token.lid >> 8));
        break;
      default:
        break;
    }
    for (int byte = 0; byte < (two_byte_id ? 2 : 3); ++byte) {
      output->push_back(static_cast<char>(token.value_id >> (8 * byte)));
    }
  }
  KIRU_CHECK_WITH_TEXT(output->size() > start &&
                           static_cast<uint8_t>((*output)[start]) != GetTokensTerminationFlag(),
                       "(*output)[0] != GetTokensTerminationFlag()");
}

bool ReverseDictionaryCodec::DecodeToken(std::string_view bytes, TokenInfo* token, bool* more,
                                         size_t* read) const {
  auto at = [bytes](size_t i) -> uint32_t { return static_cast<uint8_t>(bytes[i]); };
  *token = TokenInfo();
  if (bytes.size() < 2) return false;
  const uint8_t flags = at(0);
  size_t offset = 1;
  if ((flags & kNoAccentFlag) == 0) {
    token->has_accent = true;
    token->accent_type = flags & kAccentTypeMask;
  }
  if (at(offset) & kCrammedCostFlag) {
    token->cost = (at(offset) & 0x7F) << 8;
    offset += 1;
  } else {
    if (bytes.size() < offset + 2) return false;
    token->cost = (at(offset) << 8) | at(offset + 1);
    offset += 2;
  }
  const uint8_t pos_form = flags & kPosTypeFlagMask;
  const size_t pos_bytes = pos_form == kFrequentPosFlag   ? 1
                           : pos_form == kFullPosFlag     ? 3
                           : pos_form == kSingleIdPosFlag ? 2
                                                          : 0;
  const size_t id_bytes = (flags & kValueIdTwoBytesFlag) ? 2 : 3;
  if (bytes.size() < offset + pos_bytes + id_bytes) return false;
  switch (pos_form) {
    case kFrequentPosFlag:
      token->pos_type = TokenInfo::kFrequentPos;
      token->id_in_frequent_pos_map = at(offset);
      break;
    case kFullPosFlag:
      token->lid = at(offset) | ((at(offset + 1) & 0x0F) << 8);
      token->rid = (at(offset + 1) >> 4) | (at(offset + 2) << 4);
      break;
    case kSingleIdPosFlag:
      token->lid = token->rid = at(offset) | (at(offset + 1) << 8);
      break;
    default:
      token->pos_type = TokenInfo::kSameAsPrevPos;
      break;
  }
  offset += pos_bytes;
  for (size_t byte = 0; byte < id_bytes; ++byte) token->value_id |= at(offset + byte) << (8 * byte);
  offset += id_bytes;
  *more = (flags & kLastTokenFlag) == 0;
  *read = offset;
  return true;
}

bool ReverseDictionaryCodec::DecodeTokens(std::string_view bytes,
                                          std::vector<TokenInfo>* tokens) const {
  tokens->clear();
  bool more = true;
  while (more) {
    TokenInfo token;
    size_t read = 0;
    if (!DecodeToken(bytes, &token, &more, &read)) return false;
    tokens->push_back(token);
    bytes.remove_prefix(read);
  }
  return true;
}

bool ReverseDictionaryCodec::ReadTokenForReverseLookup(std::string_view, int*, size_t*) const {
  KIRU_LOG(ERROR) << "ReadTokenForReverseLookup() is not supported.";
  return false;
}

}  // namespace speech::kiru
