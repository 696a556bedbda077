#include "vocalis/lexicon/phonology/lexical_word.h"

#include <iterator>

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/engine/text/proto_text.h"

namespace speech::tts {
namespace {

using Entry = LexiconProto::Entry;

bool IsFunctionSyntax(int syntax) {
  return syntax == Entry::FUNCTION || syntax == Entry::FUNCTION_NR ||
         syntax == Entry::FUNCTION_AR || syntax == Entry::FOREIGN_FUNCTION_AR;
}

bool IsLetterSyntax(int syntax) {
  return syntax == Entry::LETTER || syntax == Entry::FOREIGN_LETTER;
}

template <typename Map>
std::vector<std::string> KeysOf(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& item : map) keys.push_back(item.first);
  return keys;
}

std::string VariantText(const char* field, const std::string& id, const std::string& value) {
  return base::StrCat(field, " {id: \"", id, "\" v: \"", value, "\"}");
}

}  // namespace

void LexicalWord::Clear() {
  pronunciations_.clear();
  spellings_.clear();
  id_.clear();
}

void LexicalWord::AddPronunciation(const std::string& variant, LexicalPronunciation pronunciation) {
  pronunciations_.insert_or_assign(variant, std::move(pronunciation));
}

void LexicalWord::AddSpelling(const std::string& spelling_id, std::string text) {
  spellings_.insert_or_assign(spelling_id, std::move(text));
}

const LexicalPronunciation* LexicalWord::GetPronunciation(const std::string& variant) const {
  const auto it =
      variant == kDefaultVariant ? pronunciations_.begin() : pronunciations_.find(variant);
  return it != pronunciations_.end() ? &it->second : nullptr;
}

LexicalPronunciation* LexicalWord::GetMutablePronunciation(const std::string& variant) {
  const LexicalPronunciation* found = GetPronunciation(variant);
  return found != nullptr ? const_cast<LexicalPronunciation*>(found) : &empty_pronunciation_;
}

std::vector<std::string> LexicalWord::GetPronunciationIds() const {
  return KeysOf(pronunciations_);
}

std::vector<std::string> LexicalWord::GetSpellingIds() const { return KeysOf(spellings_); }

const std::string& LexicalWord::GetSpelling() const {
  return spellings_.empty() ? base::EmptyString() : spellings_.begin()->second;
}

void LexicalWord::RemovePronunciationsContaining(std::string_view text) {
  for (auto it = pronunciations_.begin(); it != pronunciations_.end();) {
    it = it->first.find(text) != std::string::npos ? pronunciations_.erase(it) : std::next(it);
  }
}

bool LexicalWord::IsFunctionWord() const { return IsFunctionSyntax(syntax_); }

bool LexicalWord::IsForeign() const {
  return syntax_ == Entry::FOREIGN || syntax_ == Entry::FOREIGN_FUNCTION_AR ||
         syntax_ == Entry::FOREIGN_LETTER;
}

bool LexicalWord::IsLetter() const { return IsLetterSyntax(syntax_); }

bool LexicalWord::IsContentSyntax(int syntax) {
  return !IsFunctionSyntax(syntax) && !IsLetterSyntax(syntax) && syntax != Entry::SILENCE;
}

const std::string& LexicalWord::SyntaxName(int syntax) { return Entry::Syntax_Name(syntax); }

bool LexicalWord::FromProto(const Entry& entry, std::string_view pronunciation_prefix,
                            std::string_view spelling_prefix) {
  id_ = entry.id();
  if (!TakeSpellings(entry, spelling_prefix)) return false;
  if (!TakePronunciations(entry, pronunciation_prefix)) return false;
  if (entry.has_c()) c_ = entry.c();
  if (entry.has_syn()) syntax_ = entry.syn();
  if (entry.has_m()) morphology_ = entry.m();
  return true;
}

bool LexicalWord::TakeSpellings(const Entry& entry, std::string_view prefix) {
  bool taken = false;
  for (const LexiconProto::Spelling& spelling : entry.s()) {
    if (!base::StartsWith(spelling.id(), prefix)) continue;
    AddSpelling(spelling.id(), spelling.v());
    taken = true;
  }
  if (taken || entry.id() == kSilence) return true;
  LOG(ERROR) << "No valid spellings found in: " << ProtoToTextString(entry);
  return false;
}

bool LexicalWord::TakePronunciations(const Entry& entry, std::string_view prefix) {
  bool taken = false;
  for (const LexiconProto::Pronunciation& variant : entry.p()) {
    if (!base::StartsWith(variant.id(), prefix)) continue;
    LexicalPronunciation pronunciation(legal_vowels_);
    if (!pronunciation.Parse(variant.v())) return false;
    AddPronunciation(variant.id(), std::move(pronunciation));
    taken = true;
  }
  LOG_IF(ERROR, !taken) << "No valid pronunciations found in: " << ProtoToTextString(entry);
  return taken;
}

std::string LexicalWord::ToString() const {
  std::vector<std::string> variants;
  for (const auto& [variant, pronunciation] : pronunciations_) {
    variants.push_back(VariantText("p", variant, pronunciation.ToString()));
  }
  std::string text = base::StrCat("w {id: \"", id_, "\" ", JoinPhonemes(variants));
  for (const auto& [spelling_id, spelling] : spellings_) {
    base::StrAppend(&text, " ", VariantText("s", spelling_id, spelling));
  }
  if (const std::string morphology = ProtoToTextString(morphology_); !morphology.empty()) {
    base::StrAppend(&text, " m { ", morphology, "}");
  }
  if (syntax_ != Entry::UNSPECIFIED) base::StrAppend(&text, " syn: ", SyntaxName(syntax_));
  base::StrAppend(&text, " c: \"", c_, "\"}");
  return text;
}

}  // namespace speech::tts
