#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/linguistic/attributes/feature_functions.h"

namespace speech::fenra {
namespace {

using Table = LinguisticAttributes::Table;

// The name that each value table carries, in the order of LinguisticAttributes::Table.
constexpr const char* kValueTableNames[] = {
    "stress",
    "emphasis",
    "phrasing",
    "wordtype",
    "sonorant_pollution",
    "height",
    "vpos",
    "rounding",
    "voicing",
    "poa",
    "manner",
    "vowel",
    "diphthong",
    "diphthong_tar_height",
    "diphthong_tar_vpos",
    "diphthong_tar_rounding",
    "quantity",
    "manner_group",
    "onset_consonant",
    "coda_consonant",
    "schwa_vowels",
    "full_vowels",
    "open_syllable_vowel",
    "closed_syllable_vowel",
    "one_initial",
    "three_initial",
    "one_final",
    "continuant",
    "retroflex",
    "strident",
    "high_vowel",
    "low_vowel",
    "coronal",
    "semi_vowel",
    "lax",
    "liquid",
};
static_assert(std::size(kValueTableNames) == LinguisticAttributes::kNumTables);

// The list of "features" that fills a table, where it is not the table's own name. "stress" and
// "word_type" are read apart; the diphthong table is never filled, as no voice has the list.
const char* SourceOf(Table table) {
  switch (table) {
    case Table::kStress:
    case Table::kWordType:
    case Table::kDiphthong:
      return nullptr;
    case Table::kRetroflex:
      return "retroflex_";
    default:
      return kValueTableNames[table];
  }
}

}  // namespace

LinguisticAttributes::LinguisticAttributes() {
  for (int table = 0; table < kNumTables; ++table) {
    tables_[table] = ValueTable(kValueTableNames[table]);
  }
}

void LinguisticAttributes::CompileClasses(const TreeMap& definitions, Classes* classes) {
  for (const auto& [name, value] : definitions) {
    if (value.type() != Val::TYPE_STRING_LIST) continue;
    const std::vector<std::string>& members = value.AsStringList();
    (*classes)[name] = std::unordered_set<std::string>(members.begin(), members.end());
  }
}

void LinguisticAttributes::FillTables(const TreeMap& features) {
  tables_[kStress].Set(features.Get("stress").AsStringList());
  for (int table = 0; table < kNumTables; ++table) {
    const char* source = SourceOf(static_cast<Table>(table));
    if (source == nullptr) continue;
    if (const Val* values = features.Find(source); values != nullptr) {
      tables_[table].Set(values->AsStringList());
    }
  }
  if (const Val* word_types = features.Find("word_type"); word_types != nullptr) {
    std::vector<std::string> values = word_types->AsStringList();
    values.push_back("content");
    tables_[kWordType].Set(values);
  }
}

bool LinguisticAttributes::CompilePhoneDefs(const TreeMap& params) {
  if (compiled_) return true;
  const Val* phone_defs = params.Find("phone_defs");
  if (phone_defs == nullptr || phone_defs->AsMap() == nullptr) {
    FENRA_LOG_ERROR("phone_defs not defined");
    return false;
  }
  // "word_type", the list of all phones and "features" with its "stress" are required as well, and
  // read in that order: a voice without one ends the process with the map's missing-key line. A
  // section that holds something other than a map is refused with the map's error, before
  // anything is compiled.
  const TreeMap* word_types = params.Get("word_type").AsMap();
  if (word_types == nullptr) {
    params.RequireMap("word_type");
    return false;
  }
  const Val& all_phones = phone_defs->AsMap()->Get("all");
  const TreeMap* features = params.Get("features").AsMap();
  if (features == nullptr) {
    params.RequireMap("features");
    return false;
  }
  FillTables(*features);
  features_ = &FeatureFunctions();
  CompileClasses(*phone_defs->AsMap(), &phone_classes_);
  CompileClasses(*word_types, &word_types_);
  phone_mapping_.Set(all_phones.AsStringList());
  compiled_ = true;
  return true;
}

bool LinguisticAttributes::CalculateFeature(const LinguisticUtterance& utterance,
                                            std::string_view name, const LinguisticItem& item,
                                            std::string* out) const {
  const FeatureFunction function = FindFeature(name);
  if (function == nullptr) {
    FENRA_LOG_ERROR("Couldn't find definition for feature: %s", std::string(name).c_str());
    return false;
  }
  // The generic class features test the phone class of their own name.
  *out = name;
  if (!function(*this, utterance, item, out)) {
    FENRA_LOG_ERROR("Failed to calculate feature for %s", std::string(name).c_str());
    return false;
  }
  return true;
}

FeatureFunction LinguisticAttributes::FindFeature(std::string_view name) const {
  if (features_ == nullptr) return nullptr;
  const auto found = features_->find(name);
  return found == features_->end() ? nullptr : found->second;
}

bool LinguisticAttributes::HasPhoneFeature(std::string_view phone, std::string_view phone_class,
                                           bool report_missing) const {
  const auto members = phone_classes_.find(std::string(phone_class));
  if (members == phone_classes_.end()) {
    if (report_missing) {
      FENRA_LOG_ERROR("Missing feature definition in phone_def: %s",
                      std::string(phone_class).c_str());
    }
    return false;
  }
  return members->second.count(std::string(phone)) != 0;
}

std::string LinguisticAttributes::MannerOfPhone(std::string_view phone) const {
  // The manner is a feature of the phone alone, so any utterance will do.
  static const LinguisticUtterance* const kNoUtterance = new LinguisticUtterance;
  LinguisticItem segment;
  segment.features().SetString("name", std::string(phone));
  // The feature function itself, so that a phone of no manner class gets only that function's
  // error line and not the feature request's as well.
  const FeatureFunction manner_feature = FindFeature("manner");
  if (manner_feature == nullptr) {
    FENRA_LOG_ERROR("Couldn't find definition for feature: %s", "manner");
    return "";
  }
  std::string manner = "manner";
  if (!manner_feature(*this, *kNoUtterance, segment, &manner)) manner.clear();
  return manner;
}

namespace {

// Labels the segments of one syllable after another. In the diphone form each label joins the
// one before it, which starts as "sil".
class SyllableLabeller {
 public:
  SyllableLabeller(const LinguisticAttributes& attributes, bool diphone_labels)
      : attributes_(attributes), diphone_labels_(diphone_labels) {}

  bool Label(const LinguisticItem& syllable) {
    const LinguisticItem* word = syllable.parent();
    if (word == nullptr || !word->HasName()) {
      FENRA_LOG_ERROR("Word does not contain name: %s", ItemToString(word).c_str());
      return false;
    }
    if (!CountConsonants(syllable)) return false;
    onset_ = 0;
    coda_ = 0;
    after_vowel_ = false;
    // CountConsonants has seen that every segment has a name.
    ForEachDaughter(syllable, [&](LinguisticItem* segment) {
      const std::string label = LabelOf(*segment);
      LinguisticItem* target = segment->first_daughter();
      if (target == nullptr) return true;
      TreeMap* features = target->features().GetOrCreateSubMap("mf");
      if (diphone_labels_) {
        features->SetString("phon_pos", previous_ + "-" + label);
        previous_ = label;
      } else {
        features->SetString("phon_pos", label);
      }
      return true;
    });
    return true;
  }

 private:
  // The consonants before the syllable's first vowel, and those after it.
  bool CountConsonants(const LinguisticItem& syllable) {
    onset_total_ = 0;
    coda_total_ = 0;
    bool ok = true;
    bool after_vowel = false;
    ForEachDaughter(syllable, [&](const LinguisticItem* segment) {
      if (!segment->HasName()) {
        FENRA_LOG_ERROR("Phoneme does not contain name: %s", ItemToString(segment).c_str());
        ok = false;
        return false;
      }
      if (attributes_.IsVowel(segment->name())) {
        after_vowel = true;
      } else {
        ++(after_vowel ? coda_total_ : onset_total_);
      }
      return true;
    });
    return ok;
  }

  // "v", "i<k><onset total>" or "f<k><coda total>", with "#" at the word's edges; "sil" alone.
  std::string LabelOf(const LinguisticItem& segment) {
    if (segment.name() == "sil") return "sil";
    const bool vowel = attributes_.IsVowel(segment.name());
    std::string core;
    if (vowel) {
      core = "v";
    } else if (after_vowel_) {
      core = "f" + IntToString(++coda_) + IntToString(coda_total_);
    } else {
      core = "i" + IntToString(++onset_) + IntToString(onset_total_);
    }
    after_vowel_ = after_vowel_ || vowel;
    return (IsFirstGrandchild(segment) ? "#" : "") + core + (IsLastGrandchild(segment) ? "#" : "");
  }

  const LinguisticAttributes& attributes_;
  const bool diphone_labels_;
  std::string previous_ = "sil";
  int onset_total_ = 0;
  int coda_total_ = 0;
  int onset_ = 0;  // The consonants of the onset labelled so far, and of the coda.
  int coda_ = 0;
  bool after_vowel_ = false;
};

}  // namespace

bool LinguisticAttributes::SetPhonePositions(LinguisticUtterance* utterance,
                                             bool diphone_labels) const {
  SyllableLabeller labeller(*this, diphone_labels);
  for (const LinguisticItem* syllable = utterance->syllables().head(); syllable != nullptr;
       syllable = syllable->next()) {
    if (!labeller.Label(*syllable)) return false;
  }
  for (LinguisticItem* segment = utterance->phonemes().head(); segment != nullptr;
       segment = segment->next()) {
    if (!segment->HasName()) {
      FENRA_LOG_ERROR("Phone doesn't have a name! %s", ItemToString(segment).c_str());
      return false;
    }
    if (segment->name() == "sil") {
      segment->features().GetOrCreateSubMap("mf")->SetString("phon_pos", "#sil#");
    }
  }
  return true;
}

const std::unordered_map<std::string_view, FeatureFunction>& FeatureFunctions() {
  static const auto* const kTable = [] {
    auto* table = new features::FeatureTable;
    features::AddPhoneFeatures(table);
    features::AddSyllableFeatures(table);
    features::AddWordFeatures(table);
    features::AddPhraseFeatures(table);
    return table;
  }();
  return *kTable;
}

}  // namespace speech::fenra
