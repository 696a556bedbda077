#include "vocalis/japanese/kiru/dictionary.h"

#include <vector>

#include "base/bytes.h"
#include "vocalis/japanese/kiru/dictionary_file_codec.h"
#include "vocalis/japanese/kiru/logging.h"
#include "vocalis/japanese/kiru/text_util.h"

#undef LOG_SOURCE
#define LOG_SOURCE "ime/kiru/tokenizer/dictionary"

namespace speech::kiru {
namespace {

const uint8_t* Bytes(std::string_view data) {
  return reinterpret_cast<const uint8_t*>(data.data());
}

}  // namespace

bool Dictionary::Open(const ReverseDictionaryCodec* codec, const char* image, size_t length) {
  if (codec == nullptr) {
    KIRU_LOG(ERROR) << "codec must not be nullptr";
    return false;
  }
  codec_ = codec;
  std::vector<DictionaryFileSection> sections;
  if (!DictionaryFileCodec().ReadSections(image, length, &sections)) {
    KIRU_LOG(ERROR) << "Failed to open a dictionary file from image";
    return false;
  }
  // Each structure in the order of its section, each failing with its own line.
  const auto open = [&](std::string_view name, auto* structure, const char* failure) {
    const DictionaryFileSection* section = DictionaryFileCodec::Find(sections, name);
    if (section != nullptr && structure->Open(Bytes(section->data), section->data.size())) {
      return true;
    }
    KIRU_LOG(ERROR) << failure;
    return false;
  };
  if (!open(codec->GetSectionNameForKey(), &key_trie_, "Failed to open key trie image.") ||
      !open(codec->GetSectionNameForValue(), &value_trie_, "Failed to open value trie image.") ||
      !open(codec->GetSectionNameForTokens(), &token_array_, "Failed to open token array image.")) {
    return false;
  }
  const DictionaryFileSection* frequent_pos =
      DictionaryFileCodec::Find(sections, codec->GetSectionNameForPos());
  if (frequent_pos == nullptr) {
    KIRU_LOG(ERROR) << "Failed to get frequent pos section.";
    return false;
  }
  // A key id is the rank of its terminal node, so every id below the count can be looked up: a
  // shorter array is refused here, so that no lookup reads past it.
  if (!token_array_.Holds(key_trie_.key_count())) {
    KIRU_LOG(ERROR) << "The token array holds fewer lists than the " << key_trie_.key_count()
                    << " surfaces.";
    return false;
  }
  frequent_pos_ = frequent_pos->data;
  return true;
}

bool Dictionary::CheckEntries(size_t pos_count) const {
  std::string key;
  for (size_t id = 0; id < key_trie_.key_count(); ++id) {
    if (!key_trie_.RestoreKeyString(id, &key) || !codec_->DecodesWhole(key)) {
      KIRU_LOG(ERROR) << "Surface " << id << " is not whole characters.";
      return false;
    }
    if (!CheckTokens(id, pos_count)) return false;
  }
  return true;
}

bool Dictionary::CheckTokens(size_t key_id, size_t pos_count) const {
  std::string_view bytes = token_array_.Get(key_id);
  bool more = true;
  for (bool first = true; more; first = false) {
    TokenInfo info;
    size_t read = 0;
    if (!codec_->DecodeToken(bytes, &info, &more, &read)) {
      KIRU_LOG(ERROR) << "The token list of surface " << key_id << " runs past its element.";
      return false;
    }
    bytes.remove_prefix(read);
    if (info.pos_type == TokenInfo::kFrequentPos) {
      const size_t at = 4 * static_cast<size_t>(info.id_in_frequent_pos_map);
      if (at + 4 > frequent_pos_.size()) {
        KIRU_LOG(ERROR) << "no frequent pos " << info.id_in_frequent_pos_map;
        return false;
      }
      const uint32_t pair = base::LoadLittleEndian<uint32_t>(frequent_pos_.data() + at);
      info.lid = pair >> 16;
      info.rid = pair & 0xFFFF;
    } else if (info.pos_type == TokenInfo::kSameAsPrevPos) {
      // Before any other the ids are 0, as the lookup leaves them.
      if (!first) continue;
    }
    if (info.lid >= pos_count || info.rid >= pos_count) {
      KIRU_LOG(ERROR) << "A token of surface " << key_id << " has the part-of-speech ids "
                      << info.lid << " and " << info.rid << ", beyond the " << pos_count
                      << " of the connection matrix.";
      return false;
    }
  }
  return true;
}

void Dictionary::LookupPrefix(std::string_view text, Callback* callback) const {
  // The text is encoded one character at a time, only as far as the trie goes.
  std::string encoded;
  LoudsTrie::Node node;
  char32_t code_point;
  size_t length;
  for (std::string_view rest = text; DecodeUtf8Char(rest, &code_point, &length);
       rest.remove_prefix(length)) {
    const size_t start = encoded.size();
    std::string utf8;
    AppendCodePoint(code_point, &utf8);
    std::string character;
    codec_->EncodeValue(utf8, &character);
    encoded += character;
    for (size_t i = start; i < encoded.size(); ++i) {
      if (!key_trie_.MoveToChild(static_cast<uint8_t>(encoded[i]), &node)) return;
      if (!key_trie_.IsTerminal(node)) continue;
      const size_t surface_length =
          codec_->DecodedValueLength(std::string_view(encoded).substr(0, i + 1));
      const std::string_view surface = text.substr(0, surface_length);
      const Callback::ResultType result = callback->OnKey(surface, surface_length);
      if (result == Callback::TRAVERSE_DONE) return;
      if (result == Callback::TRAVERSE_NEXT_KEY) continue;
      if (!ReportTokens(key_trie_.KeyId(node), surface, callback)) return;
    }
  }
}

// A token list that runs past its element, a frequent-POS index beyond the table or a reading id
// that the value trie lacks ends the surface's tokens with an error line, rather than reading
// outside the image. A dictionary that a tokenizer has checked has none of the first two.
bool Dictionary::ReportTokens(size_t key_id, std::string_view surface, Callback* callback) const {
  std::string_view bytes = token_array_.Get(key_id);
  DictionaryToken token;
  token.key = surface;
  std::string reading;
  bool more = true;
  while (more) {
    TokenInfo info;
    size_t read = 0;
    if (!codec_->DecodeToken(bytes, &info, &more, &read)) {
      KIRU_LOG(ERROR) << "a token list runs past its array element";
      return true;
    }
    bytes.remove_prefix(read);
    if (info.pos_type == TokenInfo::kFrequentPos) {
      const size_t at = 4 * static_cast<size_t>(info.id_in_frequent_pos_map);
      if (at + 4 > frequent_pos_.size()) {
        KIRU_LOG(ERROR) << "no frequent pos " << info.id_in_frequent_pos_map;
        return true;
      }
      const uint32_t pair = base::LoadLittleEndian<uint32_t>(frequent_pos_.data() + at);
      token.lid = pair >> 16;
      token.rid = pair & 0xFFFF;
    } else if (info.pos_type != TokenInfo::kSameAsPrevPos) {
      token.lid = info.lid;
      token.rid = info.rid;
    }
    token.cost = info.cost;
    if (!value_trie_.RestoreKeyString(info.value_id, &reading)) {
      KIRU_LOG(ERROR) << "no reading " << info.value_id;
      return true;
    }
    codec_->EncodeKey(reading, &token.value);
    if (info.has_accent) token.value += "_" + std::to_string(info.accent_type);
    const Callback::ResultType result = callback->OnToken(surface, token);
    if (result == Callback::TRAVERSE_DONE) return false;
    if (result == Callback::TRAVERSE_NEXT_KEY) return true;
  }
  return true;
}

}  // namespace speech::kiru
