// What a voice knows about its phones and words, compiled once from its params: the phone and word
// classes, the numbered values of its main features, and the named features that its models are
// asked with. Read-only once compiled, and shared by every request of the voice.
//
// The params sections are "phone_defs" (class name -> list of phones; "all" lists every phone),
// "word_type" (class name -> list of words) and "features" (feature name -> list of its values;
// "stress" lists the stress marks that pronunciations carry).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/attributes/bidirectional_map.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace speech::fenra {

class LinguisticAttributes;

// Computes one named feature of a segment item into `out`; false after an error line.
using FeatureFunction = bool (*)(const LinguisticAttributes& attributes,
                                 const LinguisticUtterance& utterance, const LinguisticItem& item,
                                 std::string* out);

using ValueTable = BidirectionalMap<short>;

class LinguisticAttributes {
 public:
  // The numbered value sets, in the order of kValueTableNames.
  enum Table {
    kStress,
    kEmphasis,
    kPhrasing,
    kWordType,
    kSonorantPollution,
    kHeight,
    kVowelPosition,
    kRounding,
    kVoicing,
    kPlaceOfArticulation,
    kManner,
    kVowel,
    kDiphthong,
    kDiphthongTargetHeight,
    kDiphthongTargetPosition,
    kDiphthongTargetRounding,
    kQuantity,
    kMannerGroup,
    kOnsetConsonant,
    kCodaConsonant,
    kSchwaVowels,
    kFullVowels,
    kOpenSyllableVowel,
    kClosedSyllableVowel,
    kOneInitial,
    kThreeInitial,
    kOneFinal,
    kContinuant,
    kRetroflex,
    kStrident,
    kHighVowel,
    kLowVowel,
    kCoronal,
    kSemiVowel,
    kLax,
    kLiquid,
    kNumTables
  };

  LinguisticAttributes();
  LinguisticAttributes(const LinguisticAttributes&) = delete;
  LinguisticAttributes& operator=(const LinguisticAttributes&) = delete;

  // Reads the classes and value tables. False, after "phone_defs not defined", without
  // "phone_defs"; a missing "phone_defs.all", "word_type" or "features.stress" ends the process
  // with the map's missing-key line. False, after the map's error, when "word_type" or "features"
  // is not a map; nothing has changed then. Once compiled, a second call changes nothing.
  bool CompilePhoneDefs(const TreeMap& params);
  bool compiled() const { return compiled_; }

  // The named feature of the item; false after an error line when the name is unknown or the
  // feature cannot be computed.
  bool CalculateFeature(const LinguisticUtterance& utterance, std::string_view name,
                        const LinguisticItem& item, std::string* out) const;

  // Whether the phone is in the class. A class that the voice does not define answers false,
  // with an error line when `report_missing` is set.
  bool HasPhoneFeature(std::string_view phone, std::string_view phone_class,
                       bool report_missing = true) const;
  bool IsVowel(std::string_view phone) const { return HasPhoneFeature(phone, "vowel"); }

  // The "manner" feature of a phone, by its name alone; empty when it has none.
  std::string MannerOfPhone(std::string_view phone) const;

  // Writes the phone-position label "phon_pos" into the "mf" map of every segment's
  // specification item: "v" for a vowel, "i<k><n>" for the k-th of n consonants before it and
  // "f<k><n>" after it, framed by "#" at the ends of a word. Diphone labels join the labels of
  // the two segments with "-". Every segment named "sil" gets "#sil#" in its own "mf" map.
  bool SetPhonePositions(LinguisticUtterance* utterance, bool diphone_labels) const;

  const PhoneMapping& phone_mapping() const { return phone_mapping_; }
  const ValueTable& table(Table which) const { return tables_[which]; }

 private:
  using Classes = std::unordered_map<std::string, std::unordered_set<std::string>>;

  FeatureFunction FindFeature(std::string_view name) const;
  static void CompileClasses(const TreeMap& definitions, Classes* classes);
  // False, after an ERROR line, when the features have no "stress".
  void FillTables(const TreeMap& features);

  const std::unordered_map<std::string_view, FeatureFunction>* features_ = nullptr;
  Classes phone_classes_;
  Classes word_types_;
  PhoneMapping phone_mapping_{"phone_mapping"};
  std::array<ValueTable, kNumTables> tables_;
  bool compiled_ = false;
};

// The features that a voice's specification may ask for, by name.
const std::unordered_map<std::string_view, FeatureFunction>& FeatureFunctions();

}  // namespace speech::fenra
