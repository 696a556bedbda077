#include "vocalis/lexicon/binary_lexicon.h"

#include "base/strings.h"
#include "vocalis/framework/log/require.h"

namespace speech::tts {
namespace {

constexpr char kSpellingSuffix[] = "?";

}  // namespace

bool BinaryLexicon::Load(FileResource* fr) {
  if (!ReadHeader(fr, kBinary)) return false;
  REQUIRE(pron_coder_.Load(fr));
  REQUIRE_AS(dict_.Read(*fr), "dict_.Load(fr)");
  REQUIRE_AS(ids_.Read(*fr), "ids_.Load(fr)");
  REQUIRE_EQ(fr->SafeRead(&longest_spelling_len_, 1), 1);
  return true;
}

bool BinaryLexicon::GetStoredWord(const std::string& id, LexicalWord* word) const {
  uint32_t key_id;
  return dict_.Find(id, &key_id) && FetchWord(key_id, word);
}

bool BinaryLexicon::FetchWord(uint32_t key_id, LexicalWord* word) const {
  // This also checks an id that came from the file, before it indexes the values.
  std::string id;
  if (!dict_.KeyOf(key_id, &id)) {
    LOG(ERROR) << "Failed to fetch word ID from dict!";
    return false;
  }
  uint32_t code;
  return ids_.Get(key_id, &code) && DecodeWord(id, code, word);
}

bool BinaryLexicon::GetWordsFromSpelling(const std::string& spelling,
                                         std::vector<LexicalWord>* words) const {
  // The keys of the empty spelling would be "?" and then those of the spellings "1", "2" and so
  // on ("1?", "2?"), which would give the words of other spellings.
  if (spelling.empty()) return false;
  std::vector<uint32_t> word_keys;
  uint32_t spelling_key;
  while (dict_.Find(SpellingKey(spelling, word_keys.size()) + kSpellingSuffix, &spelling_key)) {
    if (!ids_.Get(spelling_key, &word_keys.emplace_back())) {
      LogBrokenSpelling(spelling);
      return false;
    }
  }
  if (word_keys.empty()) return false;

  words->resize(word_keys.size());
  for (size_t i = 0; i < word_keys.size(); ++i) {
    (*words)[i].Clear();
    if (!FetchWord(word_keys[i], &(*words)[i])) return false;
  }
  return true;
}

bool BinaryLexicon::HasWord(const std::string& id) const {
  return !id.empty() && dict_.Contains(id);
}

bool BinaryLexicon::HasSpelling(const std::string& spelling) const {
  return !spelling.empty() && dict_.Contains(base::StrCat(spelling, kSpellingSuffix));
}

int BinaryLexicon::NumWords() const {
  LOG(ERROR) << "Unimplemented for binary lexicons!";
  return -1;
}

}  // namespace speech::tts
