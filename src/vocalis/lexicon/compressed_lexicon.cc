#include "vocalis/lexicon/compressed_lexicon.h"

#include <algorithm>
#include <limits>

#include "base/numbers.h"
#include "base/strings.h"
#include "vocalis/framework/log/require.h"

namespace speech::tts {

bool CompressedLexicon::Load(FileResource* fr) {
  if (!ReadHeader(fr, kCompressed)) return false;
  REQUIRE_AS(spell_trie_.Read(*fr), "spell_trie_.Load(fr)");
  REQUIRE_AS(spell2fixed_wordid_trie_.Read(*fr), "spell2fixed_wordid_trie_.Load(fr)");
  REQUIRE_AS(fixed_wordid2pron_trie_.Read(*fr), "fixed_wordid2pron_trie_.Load(fr)");
  REQUIRE(pron_coder_.Load(fr));
  REQUIRE_AS(removed_spell_.Read(*fr), "removed_spell_.Load(fr)");
  REQUIRE_AS(fixed_wordids_.Read(*fr), "fixed_wordids_.Load(fr)");
  if (fr->SafeRead(&longest_spelling_len_, 1) != 1) {
    LOG(WARNING) << "No longest spelling length detected. Ignoring...";
    longest_spelling_len_ = 0;  // A short read may have stored a part of it.
  }
  return true;
}

std::optional<uint32_t> CompressedLexicon::CodeOf(const std::string& id) const {
  if (id.empty()) return std::nullopt;
  if (std::all_of(id.begin(), id.end(), base::IsAsciiDigit)) {
    int64_t number;
    base::ParseInt64(id, &number);  // Saturates.
    return std::min<int64_t>(number, std::numeric_limits<uint32_t>::max());
  }
  uint32_t code;
  if (!fixed_wordid2pron_trie_.Find(id, &code)) return std::nullopt;
  return code;
}

bool CompressedLexicon::GetStoredWord(const std::string& id, LexicalWord* word) const {
  const std::optional<uint32_t> code = CodeOf(id);
  return code && DecodeWord(id, *code, word);
}

std::vector<uint32_t> CompressedLexicon::ValuesOfSpelling(const fenra::MarisaKeyValueTrie& trie,
                                                          const std::string& spelling) {
  std::vector<uint32_t> values;
  uint32_t value;
  bool found = trie.Find(spelling, &value) || trie.Find(spelling + "0", &value);
  while (found) {
    values.push_back(value);
    found = trie.Find(SpellingKey(spelling, values.size()), &value);
  }
  return values;
}

std::vector<std::string> CompressedLexicon::WordIdsOf(const std::string& spelling) const {
  // The keys of the empty spelling would be those of the spellings "0", "1" and so on.
  if (spelling.empty()) return {};
  std::vector<std::string> ids;
  for (const uint32_t key_id : ValuesOfSpelling(spell2fixed_wordid_trie_, spelling)) {
    if (!fixed_wordids_.KeyOf(key_id, &ids.emplace_back())) {
      LogBrokenSpelling(spelling);
      return {};
    }
  }
  if (!ids.empty()) return ids;
  for (const uint32_t code : ValuesOfSpelling(spell_trie_, spelling)) {
    ids.push_back(std::to_string(code));
  }
  return ids;
}

bool CompressedLexicon::GetWordsFromSpelling(const std::string& spelling,
                                             std::vector<LexicalWord>* words) const {
  const std::vector<std::string> ids = WordIdsOf(spelling);
  words->resize(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!GetWord(ids[i], &(*words)[i])) return false;
  }
  return !ids.empty();
}

bool CompressedLexicon::HasWord(const std::string& id) const {
  if (id == kSilence) return true;
  const std::optional<uint32_t> code = CodeOf(id);
  std::vector<Phonemes> pronunciations;
  LexicalWord::Syntax syntax;
  return code && pron_coder_.Decode(*code, &pronunciations, &syntax);
}

// A full look-up, so that a pronunciation that does not parse is logged here as well.
bool CompressedLexicon::HasSpelling(const std::string& spelling) const {
  std::vector<LexicalWord> words;
  return GetWordsFromSpelling(spelling, &words) || removed_spell_.Contains(spelling);
}

int CompressedLexicon::NumWords() const {
  LOG(ERROR) << "Unimplemented for compressed lexicons!";
  return -1;
}

}  // namespace speech::tts
