#include "vocalis/lexicon/pronunciation_coder.h"

#include "base/logging.h"

namespace speech::tts {

bool PronunciationCharMapping::Decode(std::string_view bytes, Phonemes* symbols) const {
  for (const char byte : bytes) {
    const uint32_t id = static_cast<uint8_t>(byte);
    if (!symbols_.KeyOf(id, &symbols->emplace_back())) {
      LOG(ERROR) << "Failed to restore key ID \"" << id << "\" in the trie";
      return false;
    }
  }
  return true;
}

bool MarisaPronunciationCoder::Load(FileResource* fr) {
  if (!keys_.Read(*fr)) return false;
  if (mapping_.Load(fr)) return true;
  LOG(ERROR) << "Failed to load phone mapping!";
  return false;
}

bool MarisaPronunciationCoder::Decode(uint32_t code, std::vector<Phonemes>* pronunciations,
                                      LexicalWord::Syntax* syntax) const {
  *syntax = LexiconProto::Entry::UNSPECIFIED;
  std::string key;
  if (!keys_.KeyOf(code, &key)) {
    LOG(ERROR) << "Failed to restore key for word ID " << code;
    return false;
  }
  const auto first_syntax_byte = static_cast<uint8_t>(mapping_.Size() + 1);
  if (const auto last = static_cast<uint8_t>(key.back()); last >= first_syntax_byte) {
    *syntax = static_cast<LexicalWord::Syntax>(last - first_syntax_byte);
    key.pop_back();
  }

  Phonemes symbols;
  if (!mapping_.Decode(key, &symbols)) {
    LOG(ERROR) << "Failed to decode key for word ID " << code;
    return false;
  }
  pronunciations->assign(1, {});
  for (std::string& symbol : symbols) {
    if (symbol == kSeparator) {
      pronunciations->emplace_back();
    } else {
      pronunciations->back().push_back(std::move(symbol));
    }
  }
  return true;
}

}  // namespace speech::tts
