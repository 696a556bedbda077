#include "vocalis/lexicon/flexible_lexicon.h"

#include <algorithm>

#include "base/logging.h"
#include "vocalis/lexicon/unicode/characters.h"

namespace speech::tts {

bool FlexibleLexicon::LoadFromProto(const LexiconProto& proto) {
  if (proto.has_legal_vowels()) {
    legal_vowels_ = SplitAtSpaces(proto.legal_vowels());
  } else if (legal_vowels_.empty()) {
    LOG(ERROR) << "Flexible Lexicon must have 'legal_vowels' defined in lexicon proto";
    return false;
  }
  if (proto.has_cross_lingual()) {
    cross_lingual_ = std::make_unique<CrossLingualInfo>(proto.cross_lingual());
  }

  for (const LexiconProto::Entry& entry : proto.w()) {
    if (HasWord(entry.id())) {
      LOG(WARNING) << "Word " << entry.id() << " already in the lexicon!";
      continue;
    }
    LexicalWord word(&legal_vowels_);
    if (!word.FromProto(entry)) {
      LOG(ERROR) << "Error in reading word '" << entry.id() << "' from lexicon";
      return false;
    }
    words_.emplace(entry.id(), std::move(word));
  }

  spelling_index_.clear();
  for (const auto& [id, word] : words_) AddToIndex(word);
  return true;
}

void FlexibleLexicon::Clear() {
  legal_vowels_.clear();
  spelling_index_.clear();
  words_.clear();
}

const LexicalWord* FlexibleLexicon::FindWord(const std::string& id) const {
  const auto it = words_.find(id);
  return it != words_.end() ? &it->second : nullptr;
}

const std::vector<const LexicalWord*>* FlexibleLexicon::FindSpelling(
    const std::string& spelling) const {
  const auto it = spelling_index_.find(spelling);
  return it != spelling_index_.end() ? &it->second : nullptr;
}

bool FlexibleLexicon::GetWord(const std::string& id, LexicalWord* word) const {
  const LexicalWord* found = FindWord(id);
  if (found != nullptr) *word = *found;
  return found != nullptr;
}

bool FlexibleLexicon::GetWordsFromSpelling(const std::string& spelling,
                                           std::vector<LexicalWord>* words) const {
  const auto* found = FindSpelling(spelling);
  words->clear();
  if (found == nullptr) return false;
  for (const LexicalWord* word : *found) words->push_back(*word);
  return true;
}

int FlexibleLexicon::LongestSpellingLength() const {
  size_t longest = 1;
  for (const auto& [spelling, words] : spelling_index_) {
    if (spelling.size() > longest) longest = std::max(longest, Utf8ToRunes(spelling).size());
  }
  return longest;
}

void FlexibleLexicon::AddOrReplaceWord(const LexicalWord& word) {
  const auto [it, is_new] = words_.try_emplace(word.GetId());
  if (!is_new) RemoveFromIndex(it->second);
  it->second = word;
  AddToIndex(it->second);
}

void FlexibleLexicon::RemoveWord(const std::string& id, const std::string& pronunciation_filter) {
  const auto it = words_.find(id);
  if (it == words_.end()) return;
  LexicalWord& word = it->second;
  word.RemovePronunciationsContaining(pronunciation_filter);
  if (!word.pronunciations().empty()) return;
  RemoveFromIndex(word);
  words_.erase(it);
}

std::vector<std::string> FlexibleLexicon::GetHomographSpellings() const {
  std::vector<std::string> spellings;
  for (const auto& [spelling, words] : spelling_index_) {
    if (words.size() > 1) spellings.push_back(spelling);
  }
  return spellings;
}

void FlexibleLexicon::AddToIndex(const LexicalWord& word) {
  for (const auto& [id, spelling] : word.spellings()) spelling_index_[spelling].push_back(&word);
}

void FlexibleLexicon::RemoveFromIndex(const LexicalWord& word) {
  for (const auto& [id, spelling] : word.spellings()) {
    // Only the entries of a load that failed are missing from the index. A spelling's lone entry
    // goes only when it is this word: dropping another word's would leave that word unreachable
    // by its spelling.
    const auto log_missing = [&, &text = spelling](const char* place) {
      LOG(ERROR) << "Word " << word.GetId() << " did not register \"" << text << "\" in " << place;
    };
    const auto indexed = spelling_index_.find(spelling);
    if (indexed == spelling_index_.end()) {
      log_missing("the spelling index.");
      continue;
    }
    std::vector<const LexicalWord*>& homographs = indexed->second;
    const auto position = std::find(homographs.begin(), homographs.end(), &word);
    if (position == homographs.end()) {
      log_missing("the spelling index's vector.");
      continue;
    }
    homographs.erase(position);
    if (homographs.empty()) spelling_index_.erase(indexed);
  }
}

}  // namespace speech::tts
