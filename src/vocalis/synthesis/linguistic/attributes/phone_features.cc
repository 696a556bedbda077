// Features of the segment's phone, from its name and the voice's phone classes.

#include <string>
#include <vector>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/linguistic/attributes/feature_functions.h"

namespace speech::fenra::features {
namespace {

using ClassList = std::vector<const char*>;

const ClassList kHeights = {"close", "nearclose", "closemid", "mid", "openmid", "nearopen", "open"};
const ClassList kPositions = {"front", "nearfront", "central", "nearback", "back"};
const ClassList kPlaces = {"labial",  "dental", "alveolar", "postalveolar",
                           "palatal", "velar",  "glottal",  "retroflex"};
const ClassList kManners = {"stop",    "fricative", "trill",    "approximant",
                            "lateral", "nasal",     "affricate"};
const ClassList kVoicings = {"voiced", "unvoiced"};
const ClassList kRoundings = {"rounded", "unrounded"};
const ClassList kQuantities = {"long", "short"};
const ClassList kMannerGroups = {"obstruent", "sonorant"};
const ClassList kDescriptions = {"vowel", "consonant"};

// Which phones a class-valued feature describes; the others get "none".
enum class Applies { kToAll, kToVowels, kToConsonants };

// A feature whose value is the first class of `classes` that holds the phone.
struct ClassFeature {
  Applies applies;
  const ClassList& classes;
  const char* missing;  // The error when no class holds the phone; "%s" is the phone.
};

const ClassFeature kHeight = {Applies::kToVowels, kHeights,
                              "Couldn't find vowel height description for \"%s\""};
const ClassFeature kPosition = {Applies::kToVowels, kPositions,
                                "Couldn't find vowel position description for \"%s\""};
const ClassFeature kPlace = {Applies::kToConsonants, kPlaces,
                             "Couldn't find place of articulation feature for \"%s\""};
const ClassFeature kManner = {Applies::kToConsonants, kManners,
                              "Cannot find manner feature for \"%s\""};
const ClassFeature kVoicing = {Applies::kToAll, kVoicings,
                               "Couldn't find voicing feature for \"%s\""};
const ClassFeature kRounding = {Applies::kToAll, kRoundings,
                                "Couldn't find rounding feature for \"%s\""};
const ClassFeature kQuantity = {Applies::kToVowels, kQuantities,
                                "Couldn't find quantity feature for \"%s\""};
const ClassFeature kMannerGroup = {Applies::kToAll, kMannerGroups,
                                   "Cannot find manner group feature for \"%s\""};
const ClassFeature kDescription = {Applies::kToAll, kDescriptions,
                                   "No description feature for: %s"};

// A diphthong's value is the class of its target, named with the prefix "target_"; every other
// phone takes the plain feature.
struct TargetFeature {
  const ClassFeature& plain;
  const char* missing;
};

const TargetFeature kTargetHeight = {kHeight, "Cannot find vowel height description for \"%s\""};
const TargetFeature kTargetPosition = {
    kPosition, "Couldn't find vowel target position description for \"%s\""};
const TargetFeature kTargetRounding = {kRounding, "Couldn't find rounding feature for \"%s\""};

const char* FirstClassOf(const LinguisticAttributes& attributes, const std::string& phone,
                         const ClassList& classes, const std::string& prefix = {}) {
  for (const char* name : classes) {
    if (attributes.HasPhoneFeature(phone, prefix + name)) return name;
  }
  return nullptr;
}

// `message` has "%s" where the phone goes.
void ReportMissing(const char* message, const std::string& phone) {
  std::string text = message;
  ReplaceAll(text, "%s", phone);
  FENRA_LOG_ERROR("%s", text.c_str());
}

bool PhoneOf(const LinguisticItem& item, std::string* phone) {
  if (!item.HasName()) return FailWithDump("Phoneme doesn't have name!", &item);
  *phone = item.name();
  return true;
}

bool ClassValue(const ClassFeature& feature, const LinguisticAttributes& attributes,
                const std::string& phone, std::string* out) {
  if (phone == "sil") {
    *out = "sil";
    return true;
  }
  if (feature.applies != Applies::kToAll &&
      attributes.IsVowel(phone) != (feature.applies == Applies::kToVowels)) {
    *out = "none";
    return true;
  }
  if (const char* name = FirstClassOf(attributes, phone, feature.classes)) {
    *out = name;
    return true;
  }
  *out = "none";
  ReportMissing(feature.missing, phone);
  return false;
}

template <const ClassFeature& kFeature>
bool ClassValued(const LinguisticAttributes& attributes, const LinguisticUtterance&,
                 const LinguisticItem& item, std::string* out) {
  std::string phone;
  return PhoneOf(item, &phone) && ClassValue(kFeature, attributes, phone, out);
}

template <const TargetFeature& kFeature>
bool TargetValued(const LinguisticAttributes& attributes, const LinguisticUtterance&,
                  const LinguisticItem& item, std::string* out) {
  std::string phone;
  if (!PhoneOf(item, &phone)) return false;
  if (!attributes.HasPhoneFeature(phone, "diphthong")) {
    return ClassValue(kFeature.plain, attributes, phone, out);
  }
  if (const char* name = FirstClassOf(attributes, phone, kFeature.plain.classes, "target_")) {
    *out = name;
    return true;
  }
  ReportMissing(kFeature.missing, phone);
  return false;
}

bool Name(const LinguisticAttributes&, const LinguisticUtterance&, const LinguisticItem& item,
          std::string* out) {
  if (!item.HasName()) return FailWithDump("Feature 'name' not found", &item);
  *out = item.name();
  return true;
}

bool Diphthong(const LinguisticAttributes& attributes, const LinguisticUtterance&,
               const LinguisticItem& item, std::string* out) {
  std::string phone;
  if (!PhoneOf(item, &phone)) return false;
  if (phone == "sil") {
    *out = "sil";
  } else if (attributes.HasPhoneFeature(phone, "diphthong")) {
    *out = "diphthong";
  } else if (attributes.IsVowel(phone) || attributes.HasPhoneFeature(phone, "consonant")) {
    *out = "none";
  } else {
    FENRA_LOG_ERROR("Couldn't find diphthong feature for \"%s\"", phone.c_str());
    return false;
  }
  return true;
}

bool VoicingType(const LinguisticAttributes& attributes, const LinguisticUtterance&,
                 const LinguisticItem& item, std::string* out) {
  std::string phone;
  if (!PhoneOf(item, &phone)) return false;
  if (phone == "sil" || attributes.HasPhoneFeature(phone, "unvoiced")) {
    *out = "unvoiced";
  } else if (item.Has("voicing_type")) {
    *out = item.GetString("voicing_type");
  } else {
    *out = "none";
  }
  return true;
}

// Whether a vowel or sonorant takes colour from the phone after it: that phone's name when it is a
// nasal or sonorant consonant, "v" when it is a vowel.
bool SonorantPollution(const LinguisticAttributes& attributes, const LinguisticUtterance&,
                       const LinguisticItem& item, std::string* out) {
  if (!item.HasName()) return FailWithDump("Phoneme does not contain name!", &item);
  const std::string& phone = item.name();
  *out = "0";
  const LinguisticItem* next = item.next();
  const bool sonorous = attributes.IsVowel(phone) ||
                        attributes.HasPhoneFeature(phone, "approximant") ||
                        attributes.HasPhoneFeature(phone, "lateral");
  if (!sonorous || next == nullptr) return true;
  if (!next->HasName()) return FailWithDump("Next phoneme does not contain name!", next);
  const std::string& next_phone = next->name();
  if (attributes.HasPhoneFeature(next_phone, "nasal") ||
      attributes.HasPhoneFeature(next_phone, "approximant") ||
      attributes.HasPhoneFeature(next_phone, "lateral")) {
    *out = next_phone;
  } else if (attributes.IsVowel(next_phone)) {
    *out = "v";
  }
  return true;
}

// The features named after a phone class: the name when the phone is in the class, else "none".
// CalculateFeature hands over the name in `out`.
bool InNamedClass(const LinguisticAttributes& attributes, const LinguisticUtterance&,
                  const LinguisticItem& item, std::string* out) {
  std::string phone;
  if (!PhoneOf(item, &phone)) return false;
  if (!attributes.HasPhoneFeature(phone, *out)) *out = "none";
  return true;
}

constexpr const char* kNamedClassFeatures[] = {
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

}  // namespace

void AddPhoneFeatures(FeatureTable* table) {
  table->insert({
      {"name", Name},
      {"description", ClassValued<kDescription>},
      {"height", ClassValued<kHeight>},
      {"vpos", ClassValued<kPosition>},
      {"poa", ClassValued<kPlace>},
      {"manner", ClassValued<kManner>},
      {"voicing", ClassValued<kVoicing>},
      {"rounding", ClassValued<kRounding>},
      {"quantity", ClassValued<kQuantity>},
      {"manner_group", ClassValued<kMannerGroup>},
      {"diphthong", Diphthong},
      {"tar_height", TargetValued<kTargetHeight>},
      {"diphthong_tar_height", TargetValued<kTargetHeight>},
      {"tar_vpos", TargetValued<kTargetPosition>},
      {"diphthong_tar_vpos", TargetValued<kTargetPosition>},
      {"tar_rounding", TargetValued<kTargetRounding>},
      {"diphthong_tar_rounding", TargetValued<kTargetRounding>},
      {"voicing_type", VoicingType},
      {"sonorant_pollution", SonorantPollution},
  });
  for (const char* name : kNamedClassFeatures) table->emplace(name, InNamedClass);
}

}  // namespace speech::fenra::features
