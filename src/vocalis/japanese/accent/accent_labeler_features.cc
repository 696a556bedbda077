#include "vocalis/japanese/accent/accent_labeler_features.h"

#include <cstdio>

#include "base/logging.h"
#include "base/numbers.h"
#include "vocalis/japanese/kiru/text_util.h"
#include "vocalis/japanese/text/japanese_patterns.h"
#include "vocalis/japanese/text/tts_utils.h"

namespace speech::tts::japanese {
namespace {

using ::speech::japanese::AdjectiveAccentRule;
using ::speech::japanese::CounterType;
using ::speech::japanese::HasSpecialSound;
using ::speech::japanese::IsCounterSuffixPos;
using ::speech::japanese::IsNumberPos;
using ::speech::japanese::NounAccentRule;
using ::speech::japanese::ParseAccentModification;
using ::speech::japanese::SplitIntoMorae;
using ::speech::japanese::VerbAccentRule;

constexpr char kUnknown[] = "*";
constexpr int kTemplateRowReach = 2;  // Templates read two words either side.

// The tagger cuts its lines at blanks and tabs, so neither may reach it inside a value.
std::string WithoutSeparators(std::string text) {
  for (char& c : text) {
    if (c == ' ' || c == '\t') c = '_';
  }
  return text;
}

// Copies the named features into `columns` at the given places; unset and empty stay "*".
void CopyFeatures(const AccentFeatureMap& features,
                  const std::vector<std::pair<int, const char*>>& places,
                  std::vector<std::string>* columns) {
  for (const auto& [column, key] : places) {
    const std::string& value = features.Get(key);
    if (!value.empty()) (*columns)[column] = value;
  }
}

std::vector<std::pair<int, const char*>> MoraPlaces(int first_column) {
  static const char* const kMorae[] = {"kCRF_Mora1", "kCRF_Mora2", "kCRF_Mora3", "kCRF_Mora4",
                                       "kCRF_Mora5", "kCRF_Mora6", "kCRF_Mora7"};
  std::vector<std::pair<int, const char*>> places;
  for (int i = 0; i < 7; ++i) places.push_back({first_column + i, kMorae[i]});
  return places;
}

std::string Format(const char* format, std::initializer_list<int> values) {
  char line[96];
  const std::vector<int> v(values);
  switch (v.size()) {
    case 4:
      std::snprintf(line, sizeof(line), format, v[0], v[1], v[2], v[3]);
      break;
    case 7:
      std::snprintf(line, sizeof(line), format, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
      break;
    default:
      CHECK(false) << "unexpected template arity";
  }
  return line;
}

// The unigram lines of one word and of neighbouring pairs, over columns 1 to `columns` - 1.
std::string NeighbourTemplate(int columns) {
  std::string text;
  for (int i = -kTemplateRowReach; i <= kTemplateRowReach; ++i) {
    for (int j = 1; j < columns; ++j) text += Format("UU%d_%2.2d:%%x[%d,%d]\n", {i, j, i, j});
  }
  for (int i = -kTemplateRowReach; i < kTemplateRowReach; ++i) {
    for (int j = 1; j < columns; ++j) {
      text += Format("UB%d_%d_%2.2d:%%x[%d,%d]/%%x[%d,%d]\n", {i, i + 1, j, i, j, i + 1, j});
    }
  }
  return text;
}

// The accent rule of field 24, without one trailing comma.
std::string AccentRule(bool (*rule)(std::string_view, std::string*), const std::string& field) {
  std::string captured;
  if (!rule(field, &captured)) return kUnknown;
  if (!captured.empty() && captured.back() == ',') captured.pop_back();
  return captured.empty() ? kUnknown : captured;
}

// The input as the tagger may see it: no separators inside values, the reading in hiragana and the
// features cut into fields.
struct CleanInput {
  explicit CleanInput(const AccentLabelerInput& input)
      : surface(WithoutSeparators(input.surface)),
        hiragana(kiru::KatakanaToHiragana(WithoutSeparators(input.reading))),
        fields(kiru::SplitCsv(WithoutSeparators(input.features))) {}

  std::string surface;
  std::string hiragana;
  std::vector<std::string> fields;
};

int ParseAccentOrUnknown(const std::string& text) {
  int32_t value;
  return base::ParseInt32(text, &value) ? value : -1;
}

}  // namespace

const std::string& AccentFeatureMap::Get(const std::string& key) const {
  static const std::string* const unknown = new std::string(kUnknown);
  const auto found = values_.find(key);
  return found == values_.end() ? *unknown : found->second;
}

void AccentFeatureMap::AddSurfaceFeatures(const std::string& surface, const std::string& pos) {
  Set("kCRF_orth", surface);
  if (pos.empty()) return;
  Set("kCRF_pos", pos);
  if (IsNumberPos(pos)) Set("kCRF_IsNumber", "1");
  if (IsCounterSuffixPos(pos)) {
    Set("kCRF_IsCounterSuffix", "1");
    const int type = CounterType(surface);
    if (type >= 0) Set("kCRF_CounterSuffixType", std::string(1, static_cast<char>('a' + type)));
  }
}

void AccentFeatureMap::AddPronunciationFeatures(const std::string& hiragana,
                                                const std::string& accent) {
  Set("kCRF_pron", hiragana);
  const std::vector<std::string> morae = SplitIntoMorae(hiragana);
  const int n = static_cast<int>(morae.size());
  Set("kCRF_Nmora", std::to_string(n));
  if (n == 1 || n == 2) Set("kCRF_Two", "1");
  if (HasSpecialSound(hiragana)) Set("kCRF_HasSpecialSound", "1");

  int32_t a = -1;
  if (!accent.empty() && accent != kUnknown) {
    if (!base::ParseInt32(accent, &a)) {
      LOG(ERROR) << "Accent type should be digit:[" << accent << "]";
      return;
    }
    if (a != -1) Set("kCRF_aType1", std::to_string(a));
  }
  if (n > 0 && a != -1) {
    if (a == 0) {
      Set("kCRF_RelAType", "non");
    } else if (a == n) {
      Set("kCRF_RelAType", "last");
    } else if (a == n - 1 && n > 1) {
      Set("kCRF_RelAType", morae[n - 2] + morae[n - 1]);
    }
  }
  if (n >= 1) {
    Set("kCRF_Mora1", morae[0]);
    Set("kCRF_Mora7", morae[n - 1]);
  }
  if (n >= 2) {
    Set("kCRF_Mora2", morae[1]);
    Set("kCRF_Mora6", morae[n - 2]);
  }
  if (a != -1) {
    // The morae before, at and after the nucleus, where they exist.
    const char* const kAround[] = {"kCRF_Mora3", "kCRF_Mora4", "kCRF_Mora5"};
    for (int k = 0; k < 3; ++k) {
      const int index = a - 2 + k;
      if (index >= 0 && index < n) Set(kAround[k], morae[index]);
    }
  }
}

bool ALFeaturesForKiru::Extract(const AccentLabelerInput& input,
                                std::vector<std::string>* columns) const {
  const CleanInput clean(input);
  const std::vector<std::string>& fields = clean.fields;
  std::string pos;
  for (size_t i = 0; i < fields.size() && i < 3; ++i) {
    if (fields[i].empty() || fields[i] == kUnknown) break;
    pos += (i > 0 ? "," : "") + fields[i];
  }
  AccentFeatureMap features;
  features.AddSurfaceFeatures(clean.surface, pos);
  features.AddPronunciationFeatures(clean.hiragana, input.accent);
  columns->assign(kColumns, kUnknown);
  CopyFeatures(features,
               {{0, "kCRF_orth"},
                {1, "kCRF_pron"},
                {2, "kCRF_aType1"},
                {3, "kCRF_pos"},
                {4, "kCRF_IsNumber"},
                {5, "kCRF_IsCounterSuffix"},
                {6, "kCRF_Nmora"},
                {7, "kCRF_RelAType"},
                {8, "kCRF_Two"},
                {9, "kCRF_HasSpecialSound"}},
               columns);
  CopyFeatures(features, MoraPlaces(11), columns);
  return true;
}

std::string ALFeaturesForKiru::CreateTemplate() const { return NeighbourTemplate(kColumns); }

bool ALFeaturesFromUniDic::Extract(const AccentLabelerInput& input,
                                   std::vector<std::string>* columns) const {
  constexpr size_t kFields = 26;
  CleanInput clean(input);
  std::vector<std::string>& fields = clean.fields;
  fields.resize(kFields, kUnknown);
  for (std::string& field : fields) {
    if (field.empty()) field = kUnknown;
  }
  std::string pos;
  for (size_t i = 0; i < 4; ++i) {
    if (fields[i] == kUnknown) break;
    pos += (i > 0 ? "-" : "") + fields[i];
  }
  AccentFeatureMap features;
  features.AddSurfaceFeatures(clean.surface, pos);
  features.AddPronunciationFeatures(clean.hiragana, input.accent);
  columns->assign(kColumns, kUnknown);
  CopyFeatures(features,
               {{0, "kCRF_orth"},
                {1, "kCRF_pron"},
                {2, "kCRF_pos"},
                {11, "kCRF_Nmora"},
                {12, "kCRF_IsNumber"},
                {13, "kCRF_IsCounterSuffix"},
                {14, "kCRF_RelAType"},
                {15, "kCRF_CounterSuffixType"},
                {16, "kCRF_Two"},
                {17, "kCRF_HasSpecialSound"},
                {25, "kCRF_aType1"}},
               columns);
  CopyFeatures(features, MoraPlaces(18), columns);
  // Fields of the feature line; 24 and 25 are the accent combination and modification types.
  const std::pair<int, int> kFieldColumns[] = {{3, 4},  {4, 5},  {5, 7},  {6, 12},
                                               {7, 13}, {8, 25}, {9, 24}, {10, 25}};
  for (const auto& [column, field] : kFieldColumns) (*columns)[column] = fields[field];
  (*columns)[26] = AccentRule(VerbAccentRule, fields[24]);
  (*columns)[27] = AccentRule(AdjectiveAccentRule, fields[24]);
  (*columns)[28] = AccentRule(NounAccentRule, fields[24]);

  int32_t kind;
  int32_t count;
  if (ParseAccentModification(fields[25], &kind, &count)) {
    const int a = ParseAccentOrUnknown(input.accent);
    const int n = static_cast<int>(SplitIntoMorae(clean.hiragana).size());
    int modified = -1;
    if (kind == 1) {
      modified = n - count;
    } else if (kind == 2) {
      modified = a == 0 ? n - count : a;
    } else {
      modified = (a == -1 || a == 0 || a == 1) ? a : a - count;
    }
    if (modified >= 0) (*columns)[29] = std::to_string(modified);
  }
  return true;
}

std::string ALFeaturesFromUniDic::CreateTemplate() const {
  // Column pairs: X at the rows -1, 0 and 1 with Y at row 0, three lines per pair.
  const std::pair<int, int> kPairs[] = {{9, 25}, {9, 29},  {26, 2},  {27, 2},
                                        {28, 2}, {26, 29}, {27, 29}, {28, 29}};
  std::string text = NeighbourTemplate(kColumns);
  int line = 0;
  for (const auto& [x, y] : kPairs) {
    for (int row = -1; row <= 1; ++row, ++line) {
      text += Format("US%2.2d:%%x[%d,%d]/%%x[0,%d]\n", {line, row, x, y});
    }
  }
  return text + "B\n";
}

}  // namespace speech::tts::japanese
