#include "vocalis/synthesis/linguistic/engine_lexicon/lexicon.h"

#include <algorithm>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {

bool Lexicon::ContainsPron(const std::string&, const std::string&) const {
  FENRA_LOG_ERROR("ContainsPron() method not defined for this lexicon type");
  return false;
}

std::map<std::string, std::string> Lexicon::GetPronunciationMap(const std::string&) const {
  return {};
}

std::string Lexicon::GetPronunciationById(const std::string&, const std::string&) const {
  return {};
}

std::map<std::string, std::string> Lexicon::GetSpellingMap(const std::string&) const { return {}; }

int Lexicon::GetSyntax(const std::string&) const {
  FENRA_LOG_WARNING("Syntax field not available for this type of lexicon");
  return 0;
}

std::string Lexicon::GetComment(const std::string&) const {
  FENRA_LOG_WARNING("Comment field not available for this type of lexicon");
  return {};
}

bool Lexicon::ContainsSpelling(const std::string& spelling) const {
  return !GetWordIds(spelling).empty();
}

std::map<std::string, std::vector<std::string>> Lexicon::FindHomographs() const {
  FENRA_LOG_ERROR("FindHomographs not defined for this lexicon type");
  return {};
}

namespace {

std::vector<std::string> Sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

bool CompareWordIds(const Lexicon& lexicon, const Lexicon& other,
                    std::vector<std::string>* word_ids) {
  FENRA_LOG_DEBUG("[lexicon] Comparing word ID lists ...");
  *word_ids = Sorted(lexicon.GetAllWordIds());
  const std::vector<std::string> other_ids = Sorted(other.GetAllWordIds());
  if (word_ids->size() != other_ids.size()) {
    FENRA_LOG_ERROR("Word ID list lengths mismatch: (this) %d word ids != (other) %d word ids",
                    static_cast<int>(word_ids->size()), static_cast<int>(other_ids.size()));
    return false;
  }
  for (size_t i = 0; i < word_ids->size(); ++i) {
    if ((*word_ids)[i] != other_ids[i]) {
      FENRA_LOG_ERROR("Mismatch: (this) \"%s\" <--> (other) \"%s\"\n", (*word_ids)[i].c_str(),
                      other_ids[i].c_str());
      return false;
    }
  }
  return true;
}

bool ComparePronunciations(const Lexicon& lexicon, const Lexicon& other,
                           const std::vector<std::string>& word_ids) {
  FENRA_LOG_DEBUG("[lexicon] Comparing pronunciations ...");
  for (const std::string& word_id : word_ids) {
    const std::vector<std::string> phones = lexicon.GetPronunciationPhones(word_id, 0);
    const std::vector<std::string> other_phones = other.GetPronunciationPhones(word_id, 0);
    if (phones.size() != other_phones.size()) {
      FENRA_LOG_ERROR("Test failed for word ID \"%s\": Mismatching number of phonemes",
                      word_id.c_str());
      return false;
    }
    for (size_t i = 0; i < phones.size(); ++i) {
      if (phones[i] != other_phones[i]) {
        FENRA_LOG_ERROR("Test failed for word ID \"%s\": (this) \"%s\" != (other) \"%s\"",
                        word_id.c_str(), phones[i].c_str(), other_phones[i].c_str());
        return false;
      }
    }
  }
  return true;
}

bool CompareSpellings(const Lexicon& lexicon, const Lexicon& other) {
  FENRA_LOG_DEBUG("[lexicon] Comparing spellings ...");
  const std::vector<std::string> spellings = Sorted(lexicon.GetAllSpellings());
  const std::vector<std::string> other_spellings = Sorted(other.GetAllSpellings());
  if (spellings.size() != other_spellings.size()) {
    FENRA_LOG_ERROR("Spelling list lengths mismatch: (this) %d spellings != (other) %d spellings",
                    static_cast<int>(spellings.size()), static_cast<int>(other_spellings.size()));
    return false;
  }
  for (size_t i = 0; i < spellings.size(); ++i) {
    const std::string& spelling = spellings[i];
    if (spelling != other_spellings[i]) {
      FENRA_LOG_ERROR("Mismatch: (this) \"%s\" <--> (other) \"%s\"\n", spelling.c_str(),
                      other_spellings[i].c_str());
      return false;
    }
    const std::vector<std::string> ids = lexicon.GetWordIds(spelling);
    const std::vector<std::string> other_ids = other.GetWordIds(spelling);
    if (ids.size() != other_ids.size()) {
      FENRA_LOG_ERROR("Word ID lists mismatch for spelling \"%s\": (this) %d != (other) %d",
                      spelling.c_str(), static_cast<int>(ids.size()),
                      static_cast<int>(other_ids.size()));
      return false;
    }
    for (size_t j = 0; j < ids.size(); ++j) {
      if (ids[j] != other_ids[j]) {
        FENRA_LOG_ERROR("Word IDs number %d mismatch for spelling \"%s\": (this) %s != (other) %s",
                        static_cast<int>(j), spelling.c_str(), ids[j].c_str(),
                        other_ids[j].c_str());
        return false;
      }
    }
  }
  return true;
}

// Spellings are compared only between lexicons that index them; code 4 marks such a lexicon too.
bool IndexesSpellings(int type) { return type == Lexicon::kCombined || type == 4; }

}  // namespace

bool Lexicon::Compare(const Lexicon& other) const {
  if (type() != kCombined && other.type() != kCombined) {
    FENRA_LOG_WARNING("[lexicon] Not comparing spellings lexicons");
    return true;
  }
  std::vector<std::string> word_ids;
  if (!CompareWordIds(*this, other, &word_ids)) return false;
  if (!ComparePronunciations(*this, other, word_ids)) return false;
  if (IndexesSpellings(type()) && IndexesSpellings(other.type())) {
    return CompareSpellings(*this, other);
  }
  return true;
}

}  // namespace speech::fenra
