#include "vocalis/japanese/tokenizer/japanese_tokenizer_kiru.h"

#include <re2/re2.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "base/logging.h"
#include "vocalis/engine/text/normalization.h"
#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/engine/utterance/links.h"
#include "vocalis/japanese/kiru/text_util.h"
#include "vocalis/japanese/text/japanese_patterns.h"
#include "vocalis/japanese/text/tts_utils.h"
#include "vocalis/textnorm/base/diagnostics_log.h"

namespace speech::tts::japanese {
namespace {

using kiru::SegmentConstraint;
using kiru::SegmentRecord;
using kiru::StripWhiteSpace;
using ::speech::japanese::IsAlphanumeric;
using ::speech::japanese::IsCommaOrPeriodPos;
using ::speech::japanese::IsCounterSuffixPos;
using ::speech::japanese::IsKanaOnly;
using ::speech::japanese::IsLowerLetter;
using ::speech::japanese::IsNounPos;
using ::speech::japanese::IsNumberOrSymbolPos;
using ::speech::japanese::IsNumberPos;
using ::speech::japanese::IsProperNounPos;
using ::speech::japanese::IsSymbolPos;
using ::speech::japanese::IsUnknownPos;
using ::speech::japanese::IsUpperLetter;
using ::speech::japanese::IsValidPron;
using ::speech::japanese::LengthenVowels;
using ::speech::japanese::ParseWordId;
using ::speech::japanese::StartsWithSmallKana;

// The grammar reads a number before a counter or unit differently, so the group says so.
constexpr char kCounterContext[] = " COUNTER_SUFFIX_CONTEXT";
constexpr char kIkuReading[] = "ゆき_0";
constexpr char kIkuFeatures[] = "動詞,自立,*,*,五段・カ行促音便,連用形,行く,*";

struct Replacement {
  const char* pattern;
  const char* rewrite;
};

// Applied in this order, each as a global replacement of non-overlapping matches.
constexpr Replacement kNormalizations[] = {
    {"[\\x{00AD}\\x{058A}\\x{05BE}\\x{1400}\\x{1806}\\x{2010}-\\x{2015}\\x{207B}\\x{208B}"
     "\\x{2212}\\x{2E3A}\\x{2E3B}\\x{FE63}\\x{FF0D}]",
     "-"},
    {"(\\d)ー(\\d)", "\\1-\\2"},
    {"([a-zA-Z])-(\\d)", "\\1\\2"},
    {"\\x{309A}", ""},
    {"(\\d)・(\\d)", "\\1-\\2"},
    {"([\\p{Katakana}ー])(=)(\\p{Katakana})", "\\1・\\3"},
    {"([\\p{Katakana}ー])(・)([\\p{Katakana}ー])", "\\1 \\3"},
    {"(\\p{Han})\\s+(\\p{Han})", "\\1\\2"},
};

const std::vector<std::unique_ptr<RE2>>& NormalizationPatterns() {
  static const auto* compiled = [] {
    auto* patterns = new std::vector<std::unique_ptr<RE2>>;
    for (const Replacement& row : kNormalizations) {
      patterns->push_back(std::make_unique<RE2>(row.pattern));
      CHECK(patterns->back()->ok()) << row.pattern;
    }
    return patterns;
  }();
  return *compiled;
}

// The units after which a number is read as a count.
bool IsUnit(const std::string& text) {
  static const auto* units = new std::set<std::string>{
      "g", "kg", "t", "kt", "cm", "m", "km", "gb", "mb", "tb", "l", "kl", "GB", "MB", "TB"};
  return units->count(text) > 0;
}

// Names that the grammar's number groups may leave as bare symbols or letters.
bool IsSymbol(const std::string& text) {
  static const auto* symbols = new std::set<std::string>{
      "=", "%", "+", ".", "〒", "#", "$", "€", "£", "©", "&", "*", "♯", "♭",  "°",
      "/", "<", ">", "∞", "—",  "×", "÷", "®", "@", "-", "~", "π", "ς", "M⊕", "M☉",
      "±", "ā", "ē", "ī", "ō",  "ū", "Ā", "Ē", "Ī", "Ō", "Ū", "m", "t", "s",  "h"};
  return symbols->count(text) > 0;
}

bool IsDigit(std::string_view c) { return c.size() == 1 && c[0] >= '0' && c[0] <= '9'; }

bool IsBlank(const std::string& text) { return StripWhiteSpace(text).empty(); }

// The characters of `text`, a byte standing alone where the UTF-8 is broken.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> characters;
  while (!text.empty()) {
    char32_t code_point;
    size_t length;
    if (!kiru::DecodeUtf8Char(text, &code_point, &length)) length = 1;
    characters.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return characters;
}

void ClearSemioticFields(Token* token) {
  token->clear_type();
  token->clear_cardinal();
  token->clear_ordinal();
  token->clear_digit();
  token->clear_fraction();
  token->clear_time();
  token->clear_measure();
  token->clear_percent();
  token->clear_date();
  token->clear_address();
  token->clear_telephone();
  token->clear_money();
  token->clear_electronic();
}

void RemoveAll(std::string* text, std::string_view piece) {
  for (size_t at = text->find(piece); at != std::string::npos; at = text->find(piece, at)) {
    text->erase(at, piece.size());
  }
}

}  // namespace

bool JapaneseTokenizerKiru::Init(const GrmManager* manager, std::string_view image) {
  if (!segmenter_ready_) {
    // The copy is held in 8-byte words so that the image's tables start aligned, however the
    // caller's bytes lie; its content is the image's, byte for byte.
    image_.assign((image.size() + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
    if (!image.empty()) std::memcpy(image_.data(), image.data(), image.size());
    if (!segmenter_.Init(reinterpret_cast<const char*>(image_.data()), image.size())) {
      LOG(ERROR) << "Failed to initialize Kiru segmenter.";
      return false;
    }
    segmenter_ready_ = true;
  }
  return TokenizerGrm::Init(manager);
}

bool JapaneseTokenizerKiru::Segment(std::string_view text,
                                    const std::vector<SegmentConstraint>& constraints,
                                    std::vector<SegmentRecord>* records) const {
  const sarno::MutexLock lock(&segmenter_mutex_);
  return segmenter_.Segment(text, constraints, records);
}

std::string JapaneseTokenizerKiru::NormalizeTokenizerInput(std::string_view text) {
  std::string normalized = StripWhiteSpace(text);
  // Without the platform's normaliser the text is read as written rather than dropped.
  std::string nfkc;
  if (NormalizeNfkc(normalized, &nfkc)) normalized = std::move(nfkc);
  for (size_t i = 0; i < std::size(kNormalizations); ++i) {
    RE2::GlobalReplace(&normalized, *NormalizationPatterns()[i], kNormalizations[i].rewrite);
  }
  return normalized;
}

std::vector<SegmentConstraint> JapaneseTokenizerKiru::ComputeBoundaryConstraints(
    std::string_view text) {
  std::vector<SegmentConstraint> constraints;
  const std::vector<std::string_view> characters = Characters(text);
  int32_t position = 0;
  for (size_t i = 0; i < characters.size(); ++i) {
    const std::string_view cur = characters[i];
    if (i > 0) {
      const std::string_view prev = characters[i - 1];
      const auto add = [&](int32_t kind) {
        SegmentConstraint constraint;
        constraint.kind = kind;
        constraint.position = position;
        constraints.push_back(constraint);
      };
      const bool upper_prev = IsUpperLetter(prev);
      const bool lower_prev = IsLowerLetter(prev);
      if (IsDigit(prev) && !IsDigit(cur)) {
        add(SegmentConstraint::BOUNDARY);
      } else if ((upper_prev && (IsUpperLetter(cur) || IsLowerLetter(cur))) ||
                 (lower_prev && IsLowerLetter(cur))) {
        add(SegmentConstraint::NO_BOUNDARY);
      } else if (IsDigit(prev) && IsDigit(cur)) {
        add(SegmentConstraint::NO_BOUNDARY);
      } else if (IsKanaOnly(prev) && StartsWithSmallKana(cur)) {
        add(SegmentConstraint::NO_BOUNDARY);
      }
    }
    position += static_cast<int32_t>(cur.size());
  }
  return constraints;
}

void JapaneseTokenizerKiru::FixIkuReading(std::vector<SegmentRecord>* records) {
  for (size_t i = 1; i < records->size(); ++i) {
    SegmentRecord& record = (*records)[i];
    if (StripWhiteSpace(record.surface) != "行") continue;
    const bool after_place = IsProperNounPos((*records)[i - 1].left_features) ||
                             (i >= 2 && IsProperNounPos((*records)[i - 2].left_features) &&
                              IsNounPos((*records)[i - 1].left_features));
    if (!after_place) continue;
    record.reading = kIkuReading;
    record.left_features = kIkuFeatures;
    record.right_features = kIkuFeatures;
  }
}

bool JapaneseTokenizerKiru::GetRecordPronunciationAndAccent(const SegmentRecord& record,
                                                            std::string* reading, int32_t* accent) {
  const std::string hiragana = kiru::KatakanaToHiragana(record.reading);
  std::string word;
  int32_t id;
  if (ParseWordId(hiragana, &word, &id)) {
    *reading = word;
    *accent = id;
    return IsValidPron(word);
  }
  if (IsValidPron(hiragana)) {
    *reading = hiragana;
    *accent = 0;
    return true;
  }
  const std::string from_surface =
      kiru::KatakanaToHiragana(LengthenVowels(kiru::HiraganaToKatakana(record.surface)));
  if (IsValidPron(from_surface)) {
    *reading = from_surface;
    *accent = 0;
    return true;
  }
  return false;
}

bool JapaneseTokenizerKiru::IsNumericPart(const SegmentRecord& record) {
  const std::string surface = StripWhiteSpace(record.surface);
  if (IsKanaOnly(surface)) return false;
  if (surface.empty()) return true;
  const std::string& pos = record.left_features;
  if (IsUnknownPos(pos) || (IsNumberOrSymbolPos(pos) && !IsCommaOrPeriodPos(pos)) ||
      surface == "." || surface == ",") {
    return true;
  }
  if (!IsAlphanumeric(surface)) return false;
  std::string reading;
  int32_t accent;
  return !GetRecordPronunciationAndAccent(record, &reading, &accent);
}

void JapaneseTokenizerKiru::BuildSegmenterInput(const std::vector<InputText>& inputs,
                                                std::string* text,
                                                std::vector<SegmentConstraint>* constraints) {
  for (const InputText& input : inputs) {
    const std::string normalized = NormalizeTokenizerInput(input.text());
    if (normalized.empty()) continue;
    const auto offset = static_cast<int32_t>(text->size());
    if (input.has_pronunciation()) {
      SegmentConstraint reading;
      reading.kind = SegmentConstraint::READING;
      reading.position = offset;
      reading.length = static_cast<int32_t>(normalized.size());
      reading.reading = input.pronunciation();
      constraints->push_back(reading);
    } else {
      for (SegmentConstraint constraint : ComputeBoundaryConstraints(normalized)) {
        constraint.position += offset;
        constraints->push_back(constraint);
      }
    }
    *text += normalized;
  }
}

bool JapaneseTokenizerKiru::TokenizeInputs(const std::vector<InputText>& inputs,
                                           Utterance* utterance,
                                           TextnormDiagnostics* record) const {
  if (utterance == nullptr) {
    LOG(ERROR) << "Found null Utterance object.";
    return false;
  }
  std::string text;
  std::vector<SegmentConstraint> constraints;
  BuildSegmenterInput(inputs, &text, &constraints);
  if (text.empty()) return true;

  std::vector<SegmentRecord> records;
  if (!Segment(text, constraints, &records)) {
    LOG(ERROR) << "Failed to segment text:[" << text << "]";
    return false;
  }
  const int first_new = utterance->linguistic().tokens_size();
  FixIkuReading(&records);
  std::vector<const SegmentRecord*> group;
  for (size_t i = 0; i < records.size(); ++i) {
    if (!IsNumericPart(records[i])) {
      AddWordToken(records[i], utterance, record);
      continue;
    }
    group.push_back(&records[i]);
    const SegmentRecord* next = i + 1 < records.size() ? &records[i + 1] : nullptr;
    if (next != nullptr && IsNumericPart(*next)) continue;
    AddNumberGroupTokens(group, next, utterance, record);
    group.clear();
  }

  auto* tokens = utterance->mutable_linguistic()->mutable_tokens();
  if (inputs.size() == 1) {
    for (int t = first_new; t < tokens->size(); ++t)
      SetParent(&(*tokens)[t], inputs[0].say_index());
    return true;
  }
  const Sentence& sentence = utterance->sentence();
  for (const InputText& input : inputs) {
    const int say = input.say_index();
    if (say >= 0 && say < sentence.say_size() && sentence.say(say).has_voicemod()) {
      LOG(ERROR) << "Currently doesn't support voice morphing with partial reading.";
      return false;
    }
  }
  return true;
}

void JapaneseTokenizerKiru::AddWordToken(const SegmentRecord& record, Utterance* utterance,
                                         TextnormDiagnostics* record_log) const {
  if (StripWhiteSpace(record.surface).empty()) return;
  Token* token = LinguisticStructureHelper(utterance).AppendTokenWithoutLinks();
  token->set_name(record.surface);
  token->set_type(Token::WORD);
  token->set_next_space(true);
  token->set_user_features(record.left_features);
  std::string reading;
  int32_t accent;
  if (GetRecordPronunciationAndAccent(record, &reading, &accent)) {
    token->set_wordid(reading + "_" + std::to_string(accent));
    token->set_spelling(reading);
  } else {
    token->set_type(Token::PUNCT);
    token->set_phrase_break(true);
  }
  CodeDiagnostic(name(), record_log)
      << "Added token [" << *token << "] for input [" << record.surface << "].";
}

void JapaneseTokenizerKiru::AddNumberGroupTokens(const std::vector<const SegmentRecord*>& group,
                                                 const SegmentRecord* next, Utterance* utterance,
                                                 TextnormDiagnostics* record_log) const {
  std::string text;
  bool numeric = false;
  for (const SegmentRecord* record : group) {
    text += record->surface;
    numeric = numeric || IsNumberOrSymbolPos(record->left_features);
  }
  if (IsBlank(text)) return;
  if (next != nullptr && IsNumberPos(group.back()->left_features) &&
      (IsCounterSuffixPos(next->left_features) || IsUnit(next->surface))) {
    text += kCounterContext;
  }
  auto* tokens = utterance->mutable_linguistic()->mutable_tokens();
  const int first_new = tokens->size();
  bool read = false;
  if (numeric) {
    InputText input;
    input.set_text(text);
    // A reading that gives no token would lose the group's text, so the plain tokens stand in for
    // it; one that failed half-way leaves nothing behind for them to repeat.
    read = TokenizeWithGrammar({input}, utterance, record_log) && tokens->size() > first_new;
    if (!read) tokens->DeleteSubrange(first_new, tokens->size() - first_new);
  }
  if (!read) {
    for (const SegmentRecord* record : group) {
      if (IsBlank(record->surface)) continue;
      LinguisticStructureHelper(utterance).AppendTokenWithoutLinks()->set_name(record->surface);
    }
  }
  for (int t = first_new; t < tokens->size(); ++t) {
    Token& token = (*tokens)[t];
    std::string name = token.name();
    RemoveAll(&name, kCounterContext);
    token.set_name(name);
    token.set_next_space(true);
    std::string features;
    token.set_user_features(LookupWordFeatures(name, &features) ? features : "UNKNOWN");
    if (IsSymbolPos(token.user_features())) token.set_type(Token::PUNCT);
    if (IsSymbol(name) || IsAlphanumeric(name)) {
      ClearSemioticFields(&token);
    } else if (IsUnknownPos(token.user_features())) {
      token.set_type(Token::SEMIOTIC_CLASS);
      token.set_verbatim(name);
    }
    if (token.type() == Token::PUNCT) token.set_phrase_break(true);
    token.clear_start_index();
    token.clear_end_index();
  }
}

bool JapaneseTokenizerKiru::LookupWordFeatures(const std::string& name,
                                               std::string* features) const {
  if (name.empty()) return false;
  std::vector<SegmentRecord> records;
  if (!Segment(name, {}, &records) || records.empty()) return false;
  for (const SegmentRecord& record : records) {
    if (record.left_features != records[0].left_features) return false;
  }
  *features = records[0].left_features;
  return true;
}

}  // namespace speech::tts::japanese
