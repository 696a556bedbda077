#include "tests/support/morphology/pack_writer.h"

#include "tests/support/files/test_files.h"
#include "vocalis/lexicon/unicode/characters.h"
#include "vocalis/storage/marisa_dictionary.h"
#include "vocalis/storage/marisa_key_value_trie.h"
#include "vocalis/storage/shrunk_array_storage.h"

namespace test_support {
namespace {

using nlp::morphology::Analysis;
using speech::fenra::MarisaDictionary;
using speech::fenra::MarisaKeyValueTrie;
using speech::fenra::WriteField;
using speech::tts::FileResource;

constexpr char kNameMarker = '|';
constexpr uint32_t kEndOfAnalysis = 0xFFFFFFFF;

std::string NameKey(const std::string& name) { return name + kNameMarker; }
std::string ValueKey(const std::string& value) { return value.empty() ? "+++" : value; }

MarisaDictionary AttributeDictionary(const LexiconContents& lexicon) {
  MarisaDictionary dictionary;
  for (const auto& set : lexicon.sets) {
    for (const Analysis& analysis : set) {
      for (const auto& [name, value] : analysis) {
        dictionary.Add(NameKey(name));
        dictionary.Add(ValueKey(value));
      }
    }
  }
  dictionary.Add(NameKey("unused"));  // A dictionary is never empty.
  dictionary.Build(MarisaDictionary::MAXIMUM);
  return dictionary;
}

uint32_t IdOf(const MarisaDictionary& dictionary, const std::string& key) {
  uint32_t id = 0;
  dictionary.Find(key, &id);
  return id;
}

// The index of the sets followed by their entries.
std::vector<uint32_t> EncodeSets(const LexiconContents& lexicon,
                                 const MarisaDictionary& dictionary) {
  std::vector<std::vector<uint32_t>> encoded;
  for (const auto& set : lexicon.sets) {
    std::vector<uint32_t>& entries = encoded.emplace_back();
    for (const Analysis& analysis : set) {
      if (!entries.empty()) entries.push_back(kEndOfAnalysis);
      for (const auto& [name, value] : analysis) {
        entries.push_back(IdOf(dictionary, NameKey(name)) << 16 |
                          IdOf(dictionary, ValueKey(value)));
      }
    }
  }
  const uint32_t count = encoded.size();
  std::vector<uint32_t> storage(count);
  uint32_t start = count;
  for (uint32_t s = 0; s < count; ++s) {
    start += encoded[s].size();
    storage[s] = s + 1 < count ? start : encoded[s].size();
  }
  for (const auto& entries : encoded) storage.insert(storage.end(), entries.begin(), entries.end());
  return storage;
}

MarisaKeyValueTrie ReversedTrie(const std::map<std::string, uint32_t>& entries) {
  MarisaKeyValueTrie trie;
  for (const auto& [text, set] : entries) trie.Add(speech::tts::ReverseUtf8(text), set);
  trie.Build(MarisaDictionary::MAXIMUM);
  return trie;
}

}  // namespace

std::vector<uint32_t> EncodedSets(const LexiconContents& lexicon) {
  return EncodeSets(lexicon, AttributeDictionary(lexicon));
}

bool WriteSuffixLexicon(const LexiconContents& lexicon, FileResource& file, TrustedSpans* tries) {
  const MarisaDictionary dictionary = AttributeDictionary(lexicon);
  const bool raw = !lexicon.raw_sets.empty();
  const std::vector<uint32_t> storage = raw ? lexicon.raw_sets : EncodeSets(lexicon, dictionary);
  const uint32_t set_count = raw ? lexicon.set_count : lexicon.sets.size();
  const MarisaKeyValueTrie words = ReversedTrie(lexicon.words);
  const MarisaKeyValueTrie endings = ReversedTrie(lexicon.endings);
  return speech::tts::WriteString(lexicon.language, &file) &&
         WriteField<int32_t>(file, lexicon.digit_normalization) && WriteField<int32_t>(file, 0) &&
         WriteField<uint8_t>(file, lexicon.case_insensitive ? 1 : 0) &&
         WriteTrusted(tries, file, [&] { return words.Write(file); }) &&
         WriteTrusted(tries, file, [&] { return endings.Write(file); }) &&
         WriteField<uint32_t>(file, set_count) &&
         speech::fenra::ShrunkArrayStorage(storage).Write(file) &&
         WriteTrusted(tries, file, [&] { return dictionary.Write(file); });
}

std::string PackBytes(const PackContents& pack, TrustedSpans* tries) {
  MarisaDictionary lines;
  for (const std::string& line : pack.config_lines) lines.Add(line);
  lines.Build(MarisaDictionary::MAXIMUM);
  return BytesWrittenBy([&](FileResource& file) {
    return WriteTrusted(tries, file, [&] { return lines.Write(file); }) &&
           WriteField<int32_t>(file, pack.lexicon_type) &&
           WriteSuffixLexicon(pack.lexicon, file, tries) &&
           WriteModelSuite(pack.models, file, pack.extra_features, tries);
  });
}

}  // namespace test_support
