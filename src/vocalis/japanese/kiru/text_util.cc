#include "vocalis/japanese/kiru/text_util.h"

#include <cctype>
#include <cstdlib>
#include <iterator>

namespace speech::kiru {
namespace {

struct Utf8Form {
  uint8_t lead_mask;   // the bits that mark the lead byte
  uint8_t lead_value;  // what they must hold
  char32_t minimum;    // below this, the form is overlong
  char32_t maximum;
};

// Forms of two to six bytes.
constexpr Utf8Form kForms[] = {
    {0xE0, 0xC0, 0x80, 0x7FF},           {0xF0, 0xE0, 0x800, 0xFFFF},
    {0xF8, 0xF0, 0x10000, 0x1FFFFF},     {0xFC, 0xF8, 0x200000, 0x3FFFFFF},
    {0xFE, 0xFC, 0x4000000, 0x7FFFFFFF},
};

struct CodePointRange {
  char32_t first;
  char32_t last;
};

template <size_t N>
bool InRanges(char32_t c, const CodePointRange (&ranges)[N]) {
  for (const CodePointRange& range : ranges) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

constexpr CodePointRange kNumbers[] = {{0x30, 0x39}, {0xFF10, 0xFF19}};
constexpr CodePointRange kAlphabet[] = {
    {0x41, 0x5A}, {0x61, 0x7A}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}};
constexpr CodePointRange kKanji[] = {{0x3005, 0x3005},  {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
                                     {0xF900, 0xFAFF},  {0x20000, 0x2A6DF}, {0x2A700, 0x2B81F},
                                     {0x2F800, 0x2FA1F}};
constexpr CodePointRange kHiragana[] = {{0x3041, 0x309F}, {0x1B001, 0x1B001}};
constexpr CodePointRange kKatakana[] = {
    {0x30A1, 0x30FF}, {0x31F0, 0x31FF}, {0xFF65, 0xFF9F}, {0x1B000, 0x1B000}};
constexpr CodePointRange kEmoji[] = {{0x2300, 0x23F3},   {0x2700, 0x27BF}, {0x1F000, 0x1F64F},
                                     {0x1F680, 0x1F77F}, {0x26CE, 0x26CE}, {0xFE000, 0xFEEA0}};

// The small letter a to the letter n of each syllabary, which lie 0x60 apart.
constexpr char32_t kFirstKatakana = 0x30A1;
constexpr char32_t kLastKatakana = 0x30F3;
constexpr char32_t kKanaDistance = 0x60;
constexpr char32_t kKatakanaVu = 0x30F4;
constexpr char32_t kHiraganaVu = 0x3094;
constexpr char32_t kHiraganaU = 0x3046;
constexpr char32_t kVoicedSoundMark = 0x309B;

// Converts code point by code point; `convert` may take a second code point and say so. Bytes
// that do not decode are copied as they are, one at a time: a lead byte whose sequence breaks off
// takes none of the characters after it along, which are converted as usual.
template <typename Convert>
std::string ConvertKana(std::string_view text, Convert convert) {
  std::string out;
  while (!text.empty()) {
    char32_t c;
    size_t length;
    if (!DecodeUtf8Char(text, &c, &length)) {
      out.push_back(text.front());
      text.remove_prefix(1);
      continue;
    }
    char32_t next = 0;
    size_t next_length = 0;
    DecodeUtf8Char(text.substr(length), &next, &next_length);
    bool used_next = false;
    const char32_t converted = convert(c, next, &used_next);
    if (!used_next && converted == c) {
      // An unconverted character keeps its own bytes; re-encoding would lose a NUL.
      out.append(text.substr(0, length));
    } else {
      AppendCodePoint(converted, &out);
    }
    text.remove_prefix(used_next ? length + next_length : length);
  }
  return out;
}

}  // namespace

bool DecodeUtf8Char(std::string_view text, char32_t* code_point, size_t* length) {
  *code_point = 0;
  *length = 0;
  if (text.empty()) return false;
  const uint8_t lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) {
    *code_point = lead;
    *length = 1;
    return true;
  }
  for (size_t form = 0; form < std::size(kForms); ++form) {
    const Utf8Form& f = kForms[form];
    if ((lead & f.lead_mask) != f.lead_value) continue;
    const size_t bytes = form + 2;
    if (text.size() < bytes) return false;
    char32_t value = lead & static_cast<uint8_t>(~f.lead_mask);
    for (size_t i = 1; i < bytes; ++i) {
      const uint8_t byte = static_cast<uint8_t>(text[i]);
      if ((byte & 0xC0) != 0x80) return false;
      value = (value << 6) | (byte & 0x3F);
    }
    if (value < f.minimum || value > f.maximum) return false;
    *code_point = value;
    *length = bytes;
    return true;
  }
  return false;
}

std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> code_points;
  char32_t code_point;
  size_t length;
  while (DecodeUtf8Char(text, &code_point, &length)) {
    code_points.push_back(code_point);
    text.remove_prefix(length);
  }
  return code_points;
}

void AppendCodePoint(char32_t c, std::string* out) {
  if (c == 0) return;
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
    return;
  }
  size_t form = 0;
  while (form + 1 < std::size(kForms) && c > kForms[form].maximum) ++form;
  const size_t bytes = form + 2;
  char buffer[6];
  for (size_t i = bytes - 1; i > 0; --i) {
    buffer[i] = static_cast<char>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  buffer[0] = static_cast<char>(kForms[form].lead_value | c);
  out->append(buffer, bytes);
}

void CodePointToUtf8(char32_t code_point, std::string* out) {
  out->clear();
  AppendCodePoint(code_point, out);
}

size_t Utf8CharLength(uint8_t lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

ScriptType GetScriptType(char32_t c) {
  if (InRanges(c, kNumbers)) return ScriptType::kNumber;
  if (InRanges(c, kAlphabet)) return ScriptType::kAlphabet;
  if (InRanges(c, kKanji)) return ScriptType::kKanji;
  if (InRanges(c, kHiragana)) return ScriptType::kHiragana;
  if (InRanges(c, kKatakana)) return ScriptType::kKatakana;
  if (InRanges(c, kEmoji)) return ScriptType::kEmoji;
  return ScriptType::kOther;
}

std::string KatakanaToHiragana(std::string_view text) {
  return ConvertKana(text, [](char32_t c, char32_t, bool*) -> char32_t {
    if (c >= kFirstKatakana && c <= kLastKatakana) return c - kKanaDistance;
    return c == kKatakanaVu ? kHiraganaVu : c;
  });
}

std::string HiraganaToKatakana(std::string_view text) {
  return ConvertKana(text, [](char32_t c, char32_t next, bool* used_next) -> char32_t {
    if (c == kHiraganaU && next == kVoicedSoundMark) {
      *used_next = true;
      return kKatakanaVu;
    }
    if (c >= kFirstKatakana - kKanaDistance && c <= kLastKatakana - kKanaDistance) {
      return c + kKanaDistance;
    }
    return c == kHiraganaVu ? kKatakanaVu : c;
  });
}

bool IsWholeNumber(std::string_view text) {
  // Decoding stops at a byte that is not UTF-8; the digits before it do not make the whole text a
  // number, so every byte must have been decoded.
  const std::vector<char32_t> code_points = DecodeUtf8(text);
  size_t decoded_bytes = 0;
  for (const char32_t c : code_points) {
    if (!InRanges(c, kNumbers)) return false;
    decoded_bytes += c < 0x80 ? 1 : 3;
  }
  return !code_points.empty() && decoded_bytes == text.size();
}

std::vector<std::string> SplitCsv(std::string_view line) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string field;
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') {
          field.push_back(line[i]);
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          break;
        }
      }
      while (i < line.size() && line[i] != ',') ++i;  // whatever follows the closing quote
    } else {
      while (i < line.size() && line[i] != ',') field.push_back(line[i++]);
    }
    fields.push_back(std::move(field));
    if (i < line.size()) {
      ++i;  // the comma
      if (i == line.size()) fields.emplace_back();
    }
  }
  return fields;
}

std::string StripWhiteSpace(std::string_view text) {
  auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

int RandomBelow(int n) { return static_cast<int>(n * (lrand48() / 2147483648.0)); }

}  // namespace speech::kiru
