#include "vocalis/synthesis/linguistic/engine_lexicon/combined_lexicon.h"

#include <google/protobuf/text_format.h>

#include <algorithm>
#include <set>
#include <unordered_set>

#include "vocalis/engine/text/proto_text.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra {
namespace {

std::vector<std::string> SortedUnique(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

bool WriteText(const std::string& text, tts::FileResource& file) {
  return file.write(text.data(), 1, text.size()) == static_cast<int64_t>(text.size());
}

}  // namespace

void CombinedLexicon::Clear() {
  message_.Clear();
  word_id_index_.clear();
  index_valid_ = false;
}

const CombinedLexicon::Entry* CombinedLexicon::FindEntry(const std::string& word_id) const {
  if (!index_valid_) {
    FENRA_LOG_ERROR("Word ID index is not valid. Must call MakeWordIdIndex.");
    return nullptr;
  }
  const auto found = word_id_index_.find(word_id);
  return found == word_id_index_.end() ? nullptr : found->second;
}

bool CombinedLexicon::Contains(const std::string& word_id) const {
  return FindEntry(word_id) != nullptr;
}

bool CombinedLexicon::ContainsPron(const std::string& word_id, const std::string& text) const {
  const Entry* entry = FindEntry(word_id);
  if (entry == nullptr) return false;
  return std::any_of(entry->p().begin(), entry->p().end(), [&](const auto& pronunciation) {
    return pronunciation.id().find(text) != std::string::npos;
  });
}

std::vector<std::string> CombinedLexicon::GetPronunciations(const std::string& word_id) const {
  std::vector<std::string> pronunciations;
  if (const Entry* entry = FindEntry(word_id)) {
    for (const auto& pronunciation : entry->p()) pronunciations.push_back(pronunciation.v());
  }
  return pronunciations;
}

std::map<std::string, std::string> CombinedLexicon::GetPronunciationMap(
    const std::string& word_id) const {
  std::map<std::string, std::string> pronunciations;
  if (const Entry* entry = FindEntry(word_id)) {
    for (const auto& pronunciation : entry->p()) {
      pronunciations[pronunciation.id()] = pronunciation.v();
    }
  }
  return pronunciations;
}

int CombinedLexicon::NumPronunciations(const std::string& word_id) const {
  const Entry* entry = FindEntry(word_id);
  return entry == nullptr ? 0 : entry->p_size();
}

std::string CombinedLexicon::GetPronunciation(const std::string& word_id, int n) const {
  const Entry* entry = FindEntry(word_id);
  if (entry == nullptr) return {};
  if (n < 0 || n >= entry->p_size()) {
    FENRA_LOG_ERROR("Variant '%d' requested for '%s': this only has %d variants", n,
                    word_id.c_str(), entry->p_size());
    return {};
  }
  return entry->p(n).v();
}

std::string CombinedLexicon::GetPronunciationById(const std::string& word_id,
                                                  const std::string& pronunciation_id) const {
  if (const Entry* entry = FindEntry(word_id)) {
    for (const auto& pronunciation : entry->p()) {
      if (pronunciation.id() == pronunciation_id) return pronunciation.v();
    }
  }
  return {};
}

std::vector<std::string> CombinedLexicon::GetPronunciationPhones(const std::string& word_id,
                                                                 int n) const {
  return SplitString(GetPronunciation(word_id, n), ' ');
}

std::vector<std::string> CombinedLexicon::GetSpellings(const std::string& word_id) const {
  std::vector<std::string> spellings;
  if (const Entry* entry = FindEntry(word_id)) {
    for (const auto& spelling : entry->s()) spellings.push_back(spelling.v());
  }
  return spellings;
}

std::map<std::string, std::string> CombinedLexicon::GetSpellingMap(
    const std::string& word_id) const {
  std::map<std::string, std::string> spellings;
  if (const Entry* entry = FindEntry(word_id)) {
    for (const auto& spelling : entry->s()) spellings[spelling.id()] = spelling.v();
  }
  return spellings;
}

int CombinedLexicon::GetSyntax(const std::string& word_id) const {
  const Entry* entry = FindEntry(word_id);
  return entry == nullptr ? 0 : entry->syn();
}

std::string CombinedLexicon::GetComment(const std::string& word_id) const {
  const Entry* entry = FindEntry(word_id);
  return entry == nullptr ? std::string() : entry->c();
}

std::vector<std::string> CombinedLexicon::GetWordIds(const std::string& spelling) const {
  const auto found = spelling_index_.find(spelling);
  return found == spelling_index_.end() ? std::vector<std::string>() : SortedUnique(found->second);
}

std::vector<std::string> CombinedLexicon::GetAllWordIds() const {
  std::vector<std::string> word_ids;
  for (const Entry& entry : message_.w()) word_ids.push_back(entry.id());
  return word_ids;
}

std::vector<std::string> CombinedLexicon::GetAllSpellings() const {
  std::vector<std::string> spellings;
  for (const Entry& entry : message_.w()) {
    for (const auto& spelling : entry.s()) spellings.push_back(spelling.v());
  }
  return SortedUnique(std::move(spellings));
}

std::map<std::string, std::vector<std::string>> CombinedLexicon::FindHomographs() const {
  std::map<std::string, std::vector<std::string>> homographs;
  for (const Entry& entry : message_.w()) {
    for (const auto& spelling : entry.s()) {
      std::vector<std::string> word_ids = GetWordIds(spelling.v());
      if (word_ids.size() > 1) homographs[spelling.v()] = std::move(word_ids);
    }
  }
  return homographs;
}

bool CombinedLexicon::Load(tts::FileResource& file) {
  std::string text;
  if (file.ReadToString(&text) != file.size()) {
    FENRA_LOG_ERROR("Failed to load file resource into buffer");
    return false;
  }
  message_.Clear();
  if (!google::protobuf::TextFormat::ParseFromString(text, &message_)) {
    FENRA_LOG_ERROR("Error in reading lexicon \"%s\"", file.path().c_str());
    return false;
  }
  MakeSpellingIndex();
  MakeWordIdIndex();
  return CheckUniqueIds();
}

bool CombinedLexicon::Save(tts::FileResource& file) const {
  if (!WriteText("header: \"CombinedLexicon\"\n", file)) return false;
  for (const Entry& entry : message_.w()) {
    if (!WriteText("w { " + tts::ProtoToTextString(entry) + "}\n", file)) return false;
  }
  return true;
}

std::string CombinedLexicon::EntryToString(const std::string& word_id) const {
  const Entry* entry = FindEntry(word_id);
  return entry == nullptr ? std::string() : tts::ProtoToTextString(*entry);
}

bool CombinedLexicon::GetMorphology(const std::string& word_id,
                                    tts::LexiconProto::Morphology* morphology) const {
  const Entry* entry = FindEntry(word_id);
  if (entry == nullptr || !entry->has_m()) return false;
  *morphology = entry->m();
  return true;
}

void CombinedLexicon::MakeWordIdIndex() {
  word_id_index_.clear();
  for (Entry& entry : *message_.mutable_w()) {
    for (auto& pronunciation : *entry.mutable_p()) {
      pronunciation.set_v(JoinWithSpaces(SplitString(pronunciation.v(), ' ')));
    }
    word_id_index_[entry.id()] = &entry;
  }
  index_valid_ = true;
}

void CombinedLexicon::MakeSpellingIndex() {
  for (const Entry& entry : message_.w()) {
    for (const auto& spelling : entry.s()) spelling_index_[spelling.v()].push_back(entry.id());
  }
}

bool CombinedLexicon::CheckUniqueIds() const {
  std::unordered_set<std::string> word_ids;
  for (const Entry& entry : message_.w()) {
    if (!word_ids.insert(entry.id()).second) {
      FENRA_LOG_ERROR("Duplicate wordid %s found", entry.id().c_str());
      return false;
    }
    std::unordered_set<std::string> pronunciation_ids;
    for (const auto& pronunciation : entry.p()) {
      if (!pronunciation_ids.insert(pronunciation.id()).second) {
        FENRA_LOG_ERROR("Duplicate pronunciation id %s found in word %s",
                        pronunciation.id().c_str(), entry.id().c_str());
        return false;
      }
    }
    std::unordered_set<std::string> spelling_ids;
    for (const auto& spelling : entry.s()) {
      if (!spelling_ids.insert(spelling.id()).second) {
        FENRA_LOG_ERROR("Duplicate spelling id %s found in word %s", spelling.id().c_str(),
                        entry.id().c_str());
        return false;
      }
    }
  }
  return true;
}

}  // namespace speech::fenra
