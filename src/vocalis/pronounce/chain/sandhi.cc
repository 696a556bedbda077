#include "vocalis/pronounce/chain/sandhi.h"

#include <algorithm>

#include "base/logging.h"
#include "base/split.h"
#include "base/strings.h"
#include "vocalis/framework/file/simple_file_resource.h"
#include "vocalis/framework/resources/proto_files.h"
#include "vocalis/pronounce/compound_segmentation.h"

namespace speech::tts {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t FindFirstDigit(const std::string& text) {
  const auto found = std::find_if(text.begin(), text.end(), IsDigit);
  return found == text.end() ? std::string::npos : found - text.begin();
}

size_t FindLastDigit(const std::string& text) {
  const auto found = std::find_if(text.rbegin(), text.rend(), IsDigit);
  return found == text.rend() ? std::string::npos : text.rend() - found - 1;
}

// The non-empty lines of the file, without their outer white space.
bool ReadWords(FileResource* file, std::set<std::string>* words) {
  std::string contents;
  if (file == nullptr || file->ReadToString(&contents) < 0) return false;
  for (const std::string& line : base::Split(contents, base::ByChar{'\n'})) {
    const std::string_view word = base::WithoutOuterWhitespace(line);
    if (!word.empty()) words->emplace(word);
  }
  return true;
}

std::string Join(const std::vector<std::string>& texts, const std::string& separator) {
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) joined += (i > 0 ? separator : "") + texts[i];
  return joined;
}

}  // namespace

bool ChinesePhraseSandhi::Apply(const std::vector<Word>&,
                                std::vector<std::string>* pronunciations) {
  for (std::string& text : *pronunciations) {
    const std::string before = text;
    size_t previous = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
      if (!IsDigit(text[i])) continue;
      if (previous != std::string::npos && text[previous] == '3' && text[i] == '3') {
        text[previous] = '2';
      }
      previous = i;
    }
    if (text != before) {
      Line() << "Third tone sanhi within a word changing pron [" << before << "] into [" << text
             << "].";
    }
  }
  std::string* previous = nullptr;
  for (std::string& text : *pronunciations) {
    const size_t first = FindFirstDigit(text);
    if (first == std::string::npos) {
      previous = nullptr;
      continue;
    }
    if (previous != nullptr) {
      const size_t last = FindLastDigit(*previous);
      if ((*previous)[last] == '3' && text[first] == '3') {
        const std::string before = *previous;
        (*previous)[last] = '2';
        Line() << "Third tone sanhi between words changing pron [" << before << "] into ["
               << *previous << "] before pron [" << text << "].";
      }
    }
    previous = &text;
  }
  return true;
}

bool FinnishSandhiData::Load(FileResource* rules, FileResource* exception_words,
                             FileResource* glottalizing_words) {
  if (rules == nullptr || !ReadProtoFromFileResource(rules, &rules_)) {
    LOG(ERROR) << "Could not read or parse germinates rules.";
    return false;
  }
  if (!ReadWords(exception_words, &exception_words_)) {
    LOG(ERROR) << "Failed reading exception_words_file!";
    return false;
  }
  if (!ReadWords(glottalizing_words, &glottalizing_words_)) {
    LOG(ERROR) << "Failed reading glottalizing_words_file!";
    return false;
  }
  return true;
}

FinnishSandhiBase::FinnishSandhiBase(const std::string& component, const FinnishSandhiData* data,
                                     TextnormDiagnostics* record)
    : component_(component), data_(data), record_(record) {
  FillModifiability();
}

void FinnishSandhiBase::FillModifiability() {
  for (const char* consonant :
       {"b", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "r", "s", "t", "v", "sh", "zh"}) {
    modifiability_.emplace(consonant, Modifiability::kConsonant);
  }
  for (const char* vowel :
       {"i",  "ii", "e",  "ee",  "ae", "aee", "y",  "yy", "oe",  "oee", "a",  "aa",
        "u",  "uu", "o",  "oo",  "ai", "aei", "oi", "ei", "oei", "ui",  "yi", "au",
        "ou", "eu", "iu", "aey", "ey", "oey", "iy", "uo", "ie",  "yoe"}) {
    modifiability_.emplace(vowel, Modifiability::kVowel);
  }
}

std::string FinnishSandhiBase::FirstPhoneme(const std::string& text) {
  std::string first = text.substr(0, text.find(' '));
  if (!first.empty() && IsDigit(first.back())) first.pop_back();
  return first;
}

bool FinnishSandhiBase::StartsWith(const std::string& pronunciation,
                                   Modifiability modifiability) const {
  const auto found = modifiability_.find(FirstPhoneme(pronunciation));
  return found != modifiability_.end() && found->second == modifiability;
}

bool FinnishSandhiBase::StartsWithConsonant(const std::string& pronunciation) const {
  return StartsWith(pronunciation, Modifiability::kConsonant);
}

bool FinnishSandhiBase::StartsWithVowel(const std::string& pronunciation) const {
  return StartsWith(pronunciation, Modifiability::kVowel);
}

bool FinnishSandhiBase::IsGeminatingWord(const std::string& spelling,
                                         const std::string& pronunciation) const {
  if (data_->glottalizing_words().count(spelling) > 0) return true;
  if (data_->exception_words().count(spelling) > 0) return false;
  const bool long_word = std::count(pronunciation.begin(), pronunciation.end(), '.') >= 2;
  // A rule for long words only does not stop the search in a short word.
  return std::any_of(data_->rules().suffix_rule().begin(), data_->rules().suffix_rule().end(),
                     [&](const FinnishSandhiSuffixRule& rule) {
                       return base::EndsWith(spelling, rule.spelling()) &&
                              (!rule.long_word_only() || long_word);
                     });
}

bool FinnishSandhiBase::IsGlottalizingWord(const std::string& spelling) const {
  if (data_->glottalizing_words().count(spelling) > 0) return true;
  if (data_->exception_words().count(spelling) > 0) return false;
  for (const FinnishSandhiSuffixRule& rule : data_->rules().suffix_rule()) {
    if (!rule.gemination_only() && base::EndsWith(spelling, rule.spelling())) return true;
  }
  return false;
}

bool FinnishSandhiBase::ApplyGemination(int k, std::vector<std::string>* pronunciations) const {
  std::string& text = (*pronunciations)[k];
  base::StripTrailingWhitespace(&text);
  const std::string next((*pronunciations)[k + 1]);
  const std::vector<std::string> pieces =
      base::Split(base::WithoutOuterWhitespace(next), base::ByChar{' '});
  const std::string_view first =
      pieces.empty() ? std::string_view() : base::WithoutOuterWhitespace(pieces[0]);
  if (first.empty()) {
    LOG(ERROR) << "Cannot apply gemination to '" << text << "' and '" << next << "'.";
    return false;
  }
  text += " ";
  text += first;
  return true;
}

bool FinnishSandhiBase::ApplyBoundarySandhi(const std::vector<std::string>& spellings,
                                            std::vector<std::string>* pronunciations,
                                            bool glottalize) const {
  const int pairs = std::min(spellings.size(), pronunciations->size()) - 1;
  for (int k = 0; k < pairs; ++k) {
    std::vector<std::string>& texts = *pronunciations;
    const char* change = nullptr;
    if (StartsWithConsonant(texts[k + 1])) {
      if (IsGeminatingWord(spellings[k], texts[k])) {
        ApplyGemination(k, pronunciations);
        change = "Gemination";
      }
    } else if (glottalize && StartsWithVowel(texts[k + 1]) && IsGlottalizingWord(spellings[k])) {
      base::StripTrailingWhitespace(&texts[k]);
      texts[k] += " gl";
      change = "Glottalization";
    }
    if (change != nullptr) {
      CodeDiagnostic(component_, record_)
          << change << " between '" << spellings[k] << "' with pron '" << texts[k] << "' and '"
          << spellings[k + 1] << "' with pron '" << texts[k + 1] << "'.";
    }
  }
  return true;
}

void UnstressLaterParts(std::vector<std::string>* pronunciations) {
  for (size_t i = 1; i < pronunciations->size(); ++i) {
    std::replace((*pronunciations)[i].begin(), (*pronunciations)[i].end(), '1', '0');
  }
}

bool FinnishPhraseSandhi::Init(bool diagnostics, const FinnishSandhiData* data,
                               Utterance* utterance) {
  if (!PronounceAlgorithm::Init(diagnostics, utterance)) return false;
  sandhi_ = std::make_unique<FinnishSandhiBase>(name(), data, this->diagnostics());
  return true;
}

bool FinnishPhraseSandhi::Apply(const std::vector<Word>& words,
                                std::vector<std::string>* pronunciations) {
  std::vector<std::string> spellings;
  for (const Word& word : words) spellings.push_back(word.spelling());
  return sandhi_->ApplyBoundarySandhi(spellings, pronunciations, /*glottalize=*/true);
}

bool FinnishWordSandhi::Init(bool diagnostics, const FinnishSandhiData* data,
                             Utterance* utterance) {
  if (!PronounceAlgorithm::Init(diagnostics, utterance)) return false;
  sandhi_ = std::make_unique<FinnishSandhiBase>(name(), data, this->diagnostics());
  return true;
}

bool FinnishWordSandhi::Apply(const Word&, std::vector<std::string>* spellings,
                              std::vector<std::string>* pronunciations) {
  sandhi_->ApplyBoundarySandhi(*spellings, pronunciations, /*glottalize=*/false);
  UnstressLaterParts(pronunciations);
  return true;
}

bool GrmWordSandhi::Init(bool diagnostics, const GrmManager* manager, Utterance* utterance) {
  return PronounceAlgorithm::Init(diagnostics, utterance) && InitGrammar(manager, "COMPOUND");
}

bool GrmWordSandhi::Apply(const Word&, std::vector<std::string>*,
                          std::vector<std::string>* pronunciations) {
  if (pronunciations->empty()) return true;
  const std::string joined = JoinCompoundParts(*pronunciations);
  std::string rewritten;
  if (!core().RewriteString("COMPOUND", joined, &rewritten, diagnostics())) {
    LOG(ERROR) << "Error rewriting pronunciation: " << joined;
    return false;
  }
  std::vector<std::string> syllables;
  for (const std::string& piece : base::Split(rewritten, base::ByChar{'.'})) {
    syllables.emplace_back(base::WithoutOuterWhitespace(piece));
  }
  size_t next = 0;
  for (std::string& text : *pronunciations) {
    const size_t count = std::count(text.begin(), text.end(), '.') + 1;
    std::vector<std::string> own;
    for (; own.size() < count && next < syllables.size(); ++next) own.push_back(syllables[next]);
    text = Join(own, " . ");
  }
  std::string& last = pronunciations->back();
  for (; next < syllables.size(); ++next) {
    last += (last.empty() ? "" : " . ") + syllables[next];
  }
  return true;
}

}  // namespace speech::tts
