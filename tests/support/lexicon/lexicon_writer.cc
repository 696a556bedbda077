#include "tests/support/lexicon/lexicon_writer.h"

#include <algorithm>

#include "base/logging.h"
#include "base/rune.h"
#include "tests/support/files/test_files.h"
#include "vocalis/lexicon/phonology/lexical_pronunciation.h"
#include "vocalis/storage/marisa_key_value_trie.h"

namespace test_support {

using speech::fenra::MarisaDictionary;
using speech::tts::LexiconProto;

namespace {

template <typename Container>
std::string BlockOf(const Container& container) {
  return BytesWrittenBy([&](speech::tts::FileResource& file) { return container.Write(file); });
}

template <typename Map>
std::vector<std::string> KeysOf(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& item : map) keys.push_back(item.first);
  return keys;
}

std::vector<std::string> SymbolsOf(const LexiconProto::Entry& entry) {
  std::vector<std::string> variants;
  for (const auto& pronunciation : entry.p()) variants.push_back(pronunciation.v());
  return speech::tts::SplitAtSpaces(speech::tts::JoinPhonemes(variants, " | "));
}

// The coder's two blocks, and the code number of each word id.
std::string CoderBlocks(const LexiconProto& lexicon, ValuesByKey* codes) {
  ValuesByKey symbol_ids;
  for (const auto& entry : lexicon.w()) {
    for (const std::string& symbol : SymbolsOf(entry)) symbol_ids[symbol];
  }
  const std::string mapping = DictionaryBlock(KeysOf(symbol_ids), &symbol_ids);

  std::vector<std::string> keys;
  for (const auto& entry : lexicon.w()) {
    std::string& key = keys.emplace_back();
    for (const std::string& symbol : SymbolsOf(entry)) key.push_back(symbol_ids[symbol]);
    if (entry.has_syn()) key.push_back(symbol_ids.size() + 1 + entry.syn());
  }
  ValuesByKey key_ids;
  const std::string dictionary = DictionaryBlock(keys, &key_ids);
  for (int i = 0; i < lexicon.w_size(); ++i) (*codes)[lexicon.w(i).id()] = key_ids[keys[i]];
  return dictionary + mapping;
}

std::map<std::string, std::vector<std::string>> IdsBySpelling(const LexiconProto& lexicon) {
  std::map<std::string, std::vector<std::string>> ids;
  for (const auto& entry : lexicon.w()) {
    for (const auto& spelling : entry.s()) ids[spelling.v()].push_back(entry.id());
  }
  return ids;
}

std::string LongestSpellingBlock(const LexiconProto& lexicon) {
  int32_t longest = 0;
  for (const std::string& spelling : KeysOf(IdsBySpelling(lexicon))) {
    longest = std::max(longest, utflen(spelling.c_str()));
  }
  return std::string(reinterpret_cast<const char*>(&longest), sizeof longest);
}

}  // namespace

std::string DictionaryBlock(const std::vector<std::string>& keys, ValuesByKey* ids) {
  MarisaDictionary dictionary;
  for (const std::string& key : keys) dictionary.Add(key);
  CHECK(dictionary.Build(MarisaDictionary::MAXIMUM));
  if (ids != nullptr) {
    for (const std::string& key : keys) CHECK(dictionary.Find(key, &(*ids)[key]));
  }
  return BlockOf(dictionary);
}

std::string ArrayBlock(const std::vector<uint32_t>& values) {
  return BlockOf(speech::fenra::ShrunkArrayStorage(values));
}

std::string KeyValueBlock(const ValuesByKey& values) {
  speech::fenra::MarisaKeyValueTrie trie;
  for (const auto& [key, value] : values) trie.Add(key, value);
  CHECK(trie.Build(MarisaDictionary::MAXIMUM));
  return BlockOf(trie);
}

std::string BinaryLexiconFile(const LexiconProto& lexicon) {
  ValuesByKey codes;
  const std::string coder = CoderBlocks(lexicon, &codes);

  std::map<std::string, std::string> id_of_spelling_key;
  for (const auto& [spelling, ids] : IdsBySpelling(lexicon)) {
    for (size_t i = 0; i < ids.size(); ++i) {
      id_of_spelling_key[spelling + (i == 0 ? "" : std::to_string(i)) + "?"] = ids[i];
    }
  }
  std::vector<std::string> keys = KeysOf(codes);
  for (const std::string& key : KeysOf(id_of_spelling_key)) keys.push_back(key);
  ValuesByKey key_ids;
  const std::string dictionary = DictionaryBlock(keys, &key_ids);

  std::vector<uint32_t> values(key_ids.size());
  for (const auto& [id, code] : codes) values[key_ids[id]] = code;
  for (const auto& [key, id] : id_of_spelling_key) values[key_ids[key]] = key_ids[id];
  return "QUINTELO_VESK lexicon Format 06\n" + coder + dictionary + ArrayBlock(values) +
         LongestSpellingBlock(lexicon);
}

std::string CompressedLexiconFile(const LexiconProto& lexicon,
                                  const std::vector<std::string>& removed_spellings) {
  ValuesByKey codes;
  const std::string coder = CoderBlocks(lexicon, &codes);

  ValuesByKey code_of_spelling;
  ValuesByKey code_of_fixed_id;
  std::map<std::string, std::string> fixed_id_of_key;
  for (const auto& [spelling, ids] : IdsBySpelling(lexicon)) {
    if (ids.size() == 1) {
      code_of_spelling[spelling] = codes[ids[0]];
      continue;
    }
    for (size_t i = 0; i < ids.size(); ++i) {
      fixed_id_of_key[spelling + std::to_string(i)] = ids[i];
      code_of_fixed_id[ids[i]] = codes[ids[i]];
    }
  }
  ValuesByKey fixed_key_ids;
  const std::string fixed_ids = DictionaryBlock(KeysOf(code_of_fixed_id), &fixed_key_ids);
  ValuesByKey fixed_spellings;
  for (const auto& [key, id] : fixed_id_of_key) fixed_spellings[key] = fixed_key_ids[id];

  return "QUINTELO_VESK lexicon Format 05\n" + KeyValueBlock(code_of_spelling) +
         KeyValueBlock(fixed_spellings) + KeyValueBlock(code_of_fixed_id) + coder +
         DictionaryBlock(removed_spellings) + fixed_ids + LongestSpellingBlock(lexicon);
}

}  // namespace test_support
