#include "vocalis/morphology/lexicon/suffix_lexicon.h"

#include "base/logging.h"
#include "base/numbers.h"
#include "base/split.h"
#include "vocalis/engine/text/normalization.h"
#include "vocalis/engine/text/utf8.h"
#include "vocalis/lexicon/unicode/characters.h"

namespace speech::tts::nlp::morphology {
namespace {

using speech::fenra::ReadField;
using speech::fenra::WriteField;

constexpr uint16_t kNoSet = 0xFFFF;
constexpr uint32_t kEndOfAnalysis = 0xFFFFFFFF;
constexpr char kEmptyValue[] = "+++";
constexpr char kDigitPlaceholder = '#';
constexpr size_t kSevenFields = 7;

// A count of an edit script: "0x" and leading "0" choose the base; text that starts no number
// counts as -1.
int32_t EditCount(const std::string& text) { return base::LeadingInt32OrDefault(text.c_str(), -1); }

bool IsAsciiDigitRune(Rune rune) { return rune >= '0' && rune <= '9'; }

void Append(const std::vector<Rune>& runes, size_t begin, size_t end, std::vector<Rune>* out) {
  out->insert(out->end(), runes.begin() + begin, runes.begin() + end);
}

}  // namespace

bool SuffixLexicon::Lookup(const std::string& word, const Analysis& constraints,
                           std::vector<Analysis>* analyses) const {
  analyses->clear();
  uint16_t set;
  if (!FindSet(word, &set)) return false;
  if (set == kNoSet) return true;
  if (set >= attribute_set_count_) {
    LOG(ERROR) << "Invalid attribute set ID: " << set;
    return false;
  }
  std::set<Analysis> candidates;
  if (!DecodeSet(set, &candidates)) {
    LOG(ERROR) << "Failed to uncompress attribute set " << set;
    return false;
  }
  for (const Analysis& candidate : candidates) {
    bool agrees = true;
    for (const auto& [name, value] : constraints) {
      const auto own = candidate.find(name);
      agrees = agrees && (own == candidate.end() || own->second.empty() || own->second == value);
    }
    if (!agrees) continue;
    const auto edit = candidate.find("edit");
    if (edit == candidate.end()) return false;
    std::string base_form = ApplyEdit(word, edit->second);
    if (base_form.empty()) continue;
    analyses->push_back(candidate);
    analyses->back().emplace("BASE_FORM", std::move(base_form));
  }
  return true;
}

// The set of the word, or kNoSet when neither trie knows it.
bool SuffixLexicon::FindSet(const std::string& word, uint16_t* set) const {
  std::string key;
  if (!NormalizeNfc(word, &key)) {
    LOG(ERROR) << "Failed to normalize and reverse: " << word;
    return false;
  }
  if (case_insensitive_) key = Utf8ToLower(key);
  key = ReverseUtf8(key);
  if (explicit_trie_.Find(key, set)) return true;
  std::string ending;
  if (!suffix_trie_.keys().FindLongestPrefix(key, &ending)) {
    *set = kNoSet;
    return true;
  }
  if (suffix_trie_.Find(ending, set)) return true;
  LOG(ERROR) << "Failed to lookup ID for " << ending;
  return false;
}

bool SuffixLexicon::DecodeSet(uint32_t set, std::set<Analysis>* analyses) const {
  uint32_t start = attribute_set_count_;
  if (set > 0 && !attribute_sets_.Get(set - 1, &start)) {
    LOG(ERROR) << "Failed to extract offset for subset " << set;
    LOG(ERROR) << "Failed to find attribute set " << set;
    return false;
  }
  uint32_t next;
  if (!attribute_sets_.Get(set, &next)) {
    LOG(ERROR) << "Failed to extract value for subset " << set;
    LOG(ERROR) << "Failed to find attribute set " << set;
    return false;
  }
  // The last index entry is the last set's size; every other one is where the next set starts.
  const uint64_t end = set + 1 == attribute_set_count_ ? uint64_t{start} + next : next;
  if (end < start) {
    LOG(ERROR) << "Failed to retrieve " << start << "th element";
    return false;
  }
  Analysis current;
  for (uint64_t position = start; position < end; ++position) {
    uint32_t entry;
    if (!SetEntry(position, &entry)) {
      LOG(ERROR) << "Failed to retrieve " << position << "th element";
      return false;
    }
    if (entry == kEndOfAnalysis) {
      if (current.empty()) {
        LOG(ERROR) << "Attributes are empty";
        return false;
      }
      analyses->insert(std::move(current));
      current.clear();
      continue;
    }
    const uint32_t name_key = entry >> 16;
    const uint32_t value_key = entry & 0xFFFF;
    std::string name;
    std::string value;
    if (!attribute_dictionary_.KeyOf(name_key, &name)) {
      LOG(ERROR) << "Failed to restore name " << name_key;
      return false;
    }
    if (!attribute_dictionary_.KeyOf(value_key, &value)) {
      LOG(ERROR) << "Failed to restore value " << value_key;
      return false;
    }
    name.pop_back();  // The marker byte that ends every name key.
    if (value == kEmptyValue) value.clear();
    current[name] = std::move(value);
  }
  if (current.empty()) {
    LOG(ERROR) << "Attributes are empty";
    return false;
  }
  analyses->insert(std::move(current));
  return true;
}

// Positions beyond the stored entries fail instead of reading past the storage.
bool SuffixLexicon::SetEntry(uint64_t position, uint32_t* entry) const {
  return position <= UINT32_MAX && attribute_sets_.Get(static_cast<uint32_t>(position), entry);
}

std::string SuffixLexicon::ApplyEdit(const std::string& word, const std::string& edit) const {
  if (edit.empty()) return word;
  const std::vector<std::string> fields = base::Split(edit, base::ByChar{'_'});
  if (fields.size() != kSevenFields) return case_insensitive_ ? MatchCase(word, edit) : edit;
  const std::string base_form = ApplySevenFieldEdit(word, fields);
  return case_insensitive_ && !base_form.empty() ? MatchCase(word, base_form) : base_form;
}

// The fields are a, P1, k, b, P4, c, P6: P1 replaces the last a characters, and when k > 0 the b
// characters before the k that are kept after them become P4; P6 replaces the first c characters.
// A '#' of P1 that lies against a digit of the word, at least `digit_normalization_` characters
// from the end, stands for that digit.
std::string SuffixLexicon::ApplySevenFieldEdit(const std::string& word,
                                               const std::vector<std::string>& fields) const {
  const int64_t suffix = EditCount(fields[0]);
  const int64_t kept = EditCount(fields[2]);
  const int64_t infix = EditCount(fields[3]);
  const int64_t prefix = EditCount(fields[5]);
  const std::vector<Rune> runes = Utf8ToRunes(word);
  const int64_t n = runes.size();
  // Valid data has no negative count; such an edit, like one longer than the word, fits no word.
  if (suffix < 0 || kept < 0 || infix < 0 || prefix < 0) return "";
  if (n <= suffix + infix + prefix || suffix + kept + infix + prefix > n) return "";

  std::vector<Rune> suffix_runes = Utf8ToRunes(fields[1]);
  const int64_t suffix_length = suffix_runes.size();
  for (int64_t i = 0; i < suffix_length; ++i) {
    const int64_t from_end = suffix_length - 1 - i;
    const int64_t aligned = n - 1 - from_end;
    if (suffix_runes[i] == kDigitPlaceholder && from_end >= digit_normalization_ && aligned >= 0 &&
        IsAsciiDigitRune(runes[aligned])) {
      suffix_runes[i] = runes[aligned];
    }
  }

  std::vector<Rune> result = Utf8ToRunes(fields[6]);
  if (kept > 0) {
    Append(runes, prefix, n - suffix - kept - infix, &result);
    const std::vector<Rune> infix_runes = Utf8ToRunes(fields[4]);
    result.insert(result.end(), infix_runes.begin(), infix_runes.end());
    Append(runes, n - suffix - kept, n - suffix, &result);
  } else {
    Append(runes, prefix, n - suffix, &result);
  }
  result.insert(result.end(), suffix_runes.begin(), suffix_runes.end());
  std::string text;
  if (!RunesToUtf8(result, &text)) {
    LOG(ERROR) << "Failed to convert to utf8!";
    return "";
  }
  return text;
}

bool SuffixLexicon::Load(FileResource& file) {
  if (!ReadString(&file, &language_)) {
    LOG(ERROR) << "Failed to read language code";
    return false;
  }
  if (!ReadField(file, &digit_normalization_) || !ReadField(file, &unused_digit_normalization_)) {
    LOG(ERROR) << "Failed to read digit normalization param";
    return false;
  }
  uint8_t case_flag;
  if (!ReadField(file, &case_flag)) {
    LOG(ERROR) << "Failed to read case insensitivity param";
    return false;
  }
  case_insensitive_ = case_flag != 0;
  if (!explicit_trie_.Read(file)) {
    LOG(ERROR) << "Failed to load explicit trie!";
    return false;
  }
  if (!suffix_trie_.Read(file)) {
    LOG(ERROR) << "Failed to load suffix trie!";
    return false;
  }
  if (!ReadField(file, &attribute_set_count_)) {
    LOG(ERROR) << "Failed to read number of attribute sets!";
    return false;
  }
  if (attribute_set_count_ == 0) {
    LOG(ERROR) << "No attribute sets found!";
    return false;
  }
  if (!attribute_sets_.Read(file)) {
    LOG(ERROR) << "Failed to load attribute set!";
    return false;
  }
  if (!attribute_dictionary_.Read(file)) {
    LOG(ERROR) << "Failed to load attribute names and values!";
    return false;
  }
  return true;
}

bool SuffixLexicon::Save(FileResource& file) const {
  if (!WriteString(language_, &file) || !WriteField(file, digit_normalization_) ||
      !WriteField(file, unused_digit_normalization_) ||
      !WriteField<uint8_t>(file, case_insensitive_ ? 1 : 0)) {
    return false;
  }
  if (!explicit_trie_.Write(file)) {
    LOG(ERROR) << "Failed to save explicit trie!";
    return false;
  }
  if (!suffix_trie_.Write(file)) {
    LOG(ERROR) << "Failed to save suffix trie!";
    return false;
  }
  if (!WriteField(file, attribute_set_count_)) return false;
  if (!attribute_sets_.Write(file)) {
    LOG(ERROR) << "Failed to save attribute set!";
    return false;
  }
  if (!attribute_dictionary_.Write(file)) {
    LOG(ERROR) << "Failed to save attribute names and values!";
    return false;
  }
  return true;
}

std::string MatchCase(const std::string& word, const std::string& text) {
  const std::vector<Rune> runes = Utf8ToRunes(word);
  size_t upper = 0;
  for (const Rune rune : runes) upper += IsUpperRune(rune) ? 1 : 0;
  if (upper == 0) return text;
  if (upper == runes.size()) return Utf8ToUpper(text);
  if (upper == 1 && IsUpperRune(runes[0])) return Utf8Capitalize(text);
  // Characters beyond the word's length take the case of its last character.
  std::string matched;
  const std::vector<std::string> characters = Utf8ToCharacters(text);
  for (size_t i = 0; i < characters.size(); ++i) {
    const bool make_upper = IsUpperRune(runes[std::min(i, runes.size() - 1)]);
    matched += make_upper ? Utf8ToUpper(characters[i]) : characters[i];
  }
  return matched;
}

}  // namespace speech::tts::nlp::morphology
