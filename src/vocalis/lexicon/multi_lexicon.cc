#include "vocalis/lexicon/multi_lexicon.h"

#include <google/protobuf/text_format.h>

#include <algorithm>

#include "base/logging.h"
#include "base/split.h"
#include "vocalis/framework/file/file_resource.h"
#include "vocalis/schemas/phonology/multi_lexicon.pb.h"

namespace speech::tts {
namespace {

struct Locale {
  // From a locale ("en-US") or a spelling id ("en-US.0").
  explicit Locale(const std::string& text) {
    std::vector<std::string> pieces = base::Split(text, base::ByAnyOf{"-."}, base::kSkipEmpty);
    pieces.resize(2);
    language = pieces[0];
    region = pieces[1];
  }

  // A lexicon of foreign words belongs to the locale that they come from.
  bool Selects(const LexiconProto::CrossLingualInfo& info) const {
    if (language.empty()) return true;
    const bool foreign = info.has_foreign_language();
    return language == (foreign ? info.foreign_language() : info.native_language()) &&
           (region.empty() || region == (foreign ? info.foreign_region() : info.native_region()));
  }

  std::string language;
  std::string region;
};

std::string FirstSpellingId(const FlexibleLexicon& lexicon) {
  if (lexicon.GetWords().empty()) return "";
  const auto& spellings = lexicon.GetWords().begin()->second.spellings();
  return spellings.empty() ? "" : spellings.begin()->first;
}

}  // namespace

bool MultiLexicon::Load(FileResource* fr) {
  std::string text;
  if (fr->ReadToString(&text) != fr->size()) {
    LOG(ERROR) << "Failed to load file resource into buffer";
    return false;
  }
  MultiLexiconProto proto;
  if (!google::protobuf::TextFormat::ParseFromString(text, &proto)) {
    LOG(ERROR) << "Error in reading lexicon " << fr->path();
    return false;
  }
  for (const LexiconProto& lexicon_proto : proto.lexicons()) {
    if (lexicon_proto.w().empty()) continue;
    auto lexicon = std::make_unique<FlexibleLexicon>();
    lexicon->LoadFromProto(lexicon_proto);
    Add(std::move(lexicon));
  }
  return true;
}

void MultiLexicon::Add(std::unique_ptr<FlexibleLexicon> lexicon) {
  longest_spelling_length_ = std::max(longest_spelling_length_, lexicon->LongestSpellingLength());
  if (lexicon->GetCrossLingualInfo() == nullptr) {
    const Locale locale(FirstSpellingId(*lexicon));
    auto info = std::make_unique<LexiconProto::CrossLingualInfo>();
    info->set_native_language(locale.language);
    info->set_native_region(locale.region);
    lexicon->SetCrossLingualInfo(std::move(info));
  }
  lexicons_.push_back(std::move(lexicon));
}

template <typename Collector>
std::vector<LexicalWord> MultiLexicon::Collect(const std::string& locale, Collector collect) const {
  const Locale wanted(locale);
  std::vector<LexicalWord> words;
  for (const auto& lexicon : lexicons_) {
    if (wanted.Selects(*lexicon->GetCrossLingualInfo())) collect(*lexicon, &words);
  }
  if (words.empty() && !wanted.region.empty()) return Collect(wanted.language, collect);
  return words;
}

std::vector<LexicalWord> MultiLexicon::GetWord(const std::string& id,
                                               const std::string& locale) const {
  return Collect(locale, [&](const FlexibleLexicon& lexicon, std::vector<LexicalWord>* words) {
    if (const LexicalWord* word = lexicon.FindWord(id)) words->push_back(*word);
  });
}

std::vector<LexicalWord> MultiLexicon::GetWordsFromSpelling(const std::string& spelling,
                                                            const std::string& locale) const {
  return Collect(locale, [&](const FlexibleLexicon& lexicon, std::vector<LexicalWord>* words) {
    if (const auto* homographs = lexicon.FindSpelling(spelling)) {
      for (const LexicalWord* word : *homographs) words->push_back(*word);
    }
  });
}

bool MultiLexicon::GetWord(const std::string& id, LexicalWord* word) const {
  return std::any_of(lexicons_.begin(), lexicons_.end(),
                     [&](const auto& lexicon) { return lexicon->GetWord(id, word); });
}

bool MultiLexicon::GetWordsFromSpelling(const std::string& spelling,
                                        std::vector<LexicalWord>* words) const {
  *words = GetWordsFromSpelling(spelling, "");
  return !words->empty();
}

bool MultiLexicon::HasWord(const std::string& id) const {
  return std::any_of(lexicons_.begin(), lexicons_.end(),
                     [&](const auto& lexicon) { return lexicon->HasWord(id); });
}

bool MultiLexicon::HasSpelling(const std::string& spelling) const {
  return std::any_of(lexicons_.begin(), lexicons_.end(),
                     [&](const auto& lexicon) { return lexicon->HasSpelling(spelling); });
}

int MultiLexicon::NumWords() const {
  int count = 0;
  for (const auto& lexicon : lexicons_) count += lexicon->NumWords();
  return count;
}

}  // namespace speech::tts
