#include "vocalis/synthesis/linguistic/labels/engine_labels.h"

#include <set>
#include <unordered_map>

#include "base/logging.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/engine/utterance/specification_helper.h"
#include "vocalis/lexicon/features/data/feature_data_handler.h"
#include "vocalis/synthesis/linguistic/labels/context_label.h"

namespace speech::tts {
namespace {

using fenra::LeftPhoneOf;
using fenra::RightPhoneOf;

constexpr char kSilence[] = "sil";
constexpr int kTriphone = 1;
constexpr int kQuinphone = 2;

// The neighbouring phones, "sil" beyond either end.
std::string PreviousUnitContext(int position, const std::vector<std::string>& names) {
  return position < 1 ? kSilence : LeftPhoneOf(names[position - 1]);
}

std::string NextUnitContext(int position, const std::vector<std::string>& names) {
  return position + 1 >= static_cast<int>(names.size()) ? kSilence
                                                        : RightPhoneOf(names[position + 1]);
}

bool AppendPhoneContext(int position, const std::vector<std::string>& names, int context_size,
                        std::string* label) {
  const std::string head = fenra::TriphoneContext(
      PreviousUnitContext(position, names), names[position], NextUnitContext(position, names));
  if (context_size == kTriphone) {
    *label += head;
  } else if (context_size == kQuinphone) {
    *label += fenra::QuinphoneLabelHead(PreviousUnitContext(position - 1, names), head,
                                        NextUnitContext(position + 1, names));
  } else {
    LOG(ERROR) << "Context \"" << context_size << "\" not supported";
    return false;
  }
  return true;
}

// The features of one label, each by its level, position, half and name, and the tags that stand
// for them: a feature may appear once, and a tag may stand for one feature only.
class ContextFeatureRegistry {
 public:
  bool RegisterContextFeature(const std::string& stream, int s_position, const std::string& feature,
                              int diphone_direction, const std::string& tag) {
    const std::string key = stream + "-" + std::to_string(s_position) + "-" +
                            std::to_string(diphone_direction) + "-" + feature;
    if (!keys_.insert(key).second) {
      LOG(ERROR) << "Current feature is duplicated \"" << key << "\"";
      return false;
    }
    const auto [mapped, added] = features_by_tag_.emplace(tag, feature);
    if (!added && mapped->second != feature) {
      LOG(ERROR) << "Current regexp_tag is assigned to different features \"" << mapped->second
                 << "\" and \"" << feature << "\"";
      return false;
    }
    return true;
  }

 private:
  std::set<std::string> keys_;
  std::unordered_map<std::string, std::string> features_by_tag_;
};

// The element name of a feature; false after an error line. An empty name with `skip` set leaves
// the feature out of the label.
bool ElementName(const HmmFeatures& hmm_features, const HmmFeatures::LinguisticFeature& feature,
                 ContextFeatureRegistry* registry, std::string* name, bool* skip) {
  name->clear();
  *skip = false;
  if (feature.has_nf()) {
    const NavigationFeature& nf = feature.nf();
    if (!feature.has_regexp_tag()) {
      // Phoneme features describe the unit itself, which the phone context already names.
      if (nf.stream() == "phoneme") {
        *skip = true;
        return true;
      }
      LOG(ERROR) << "Missing regexp_tag for feature \"" << ProtoToTextString(nf, false) << "\"";
      return false;
    }
    if (nf.s_position() > 0) *name += "n" + std::to_string(nf.s_position());
    if (nf.s_position() < 0) *name += "p" + std::to_string(-nf.s_position());
    *name += fenra::StreamLetter(nf.stream());
    *name += feature.regexp_tag();
    if (!registry->RegisterContextFeature(nf.stream(), nf.s_position(), nf.feature(),
                                          nf.diphone_direction(), feature.regexp_tag())) {
      return false;
    }
    if (hmm_features.unit_type() == FeatureSet::DIPHONE &&
        nf.diphone_direction() == NavigationFeature::DIPHONE_LEFT) {
      *name += "0";
    }
  } else if (feature.has_custom()) {
    if (!registry->RegisterContextFeature("", 0, feature.custom().feature(), 0,
                                          feature.regexp_tag())) {
      return false;
    }
    *name = feature.regexp_tag();
  }
  return true;
}

// An index of the links that was never set counts as -1.
int Parent(const Links& links) { return links.has_parent() ? links.parent() : -1; }
int FirstChild(const Links& links) { return links.has_first_child() ? links.first_child() : -1; }
int LastChild(const Links& links) { return links.has_last_child() ? links.last_child() : -1; }

// Stores a supra-segmental label on every specification of the syllable of a vowel's (or a
// pause's) specification. A specification or phoneme without its link has nowhere to go, and the
// phoneme indices of the syllable that lie outside the utterance (-1 for a syllable without its
// first child) name no phoneme and are passed over.
void StoreSupraSegmentalLabel(const Specification& spec, const std::string& label,
                              SpecificationHelper* specs, Utterance* utterance) {
  const auto& phonemes = utterance->linguistic().phonemes();
  const auto& syllables = utterance->linguistic().syllables();
  const int phoneme_index = Parent(spec.links());
  if (phoneme_index < 0 || phoneme_index >= phonemes.size()) return;
  const Phoneme& phoneme = phonemes.Get(phoneme_index);
  if (!phoneme.vowel() && phoneme.name() != kSilence) return;
  const int syllable_index = Parent(phoneme.links());
  if (syllable_index < 0 || syllable_index >= syllables.size()) return;
  const Links& syllable = syllables.Get(syllable_index).links();
  for (int j = std::max(FirstChild(syllable), 0); j <= LastChild(syllable) && j < phonemes.size();
       ++j) {
    if (Specification* target = specs->GetMutableForPhoneme(phonemes.Get(j))) {
      target->set_supra_segmental_model_name(label);
    }
  }
}

}  // namespace

bool AddContextFeatures(const HmmFeatures& hmm_features, const FeatureData& feature_data,
                        std::string* label) {
  FeatureDataHandler values(feature_data);
  ContextFeatureRegistry registry;
  for (const HmmFeatures::LinguisticFeature& feature : hmm_features.feature()) {
    std::string value = values.NextValue(feature.type());
    const NavigationFeature& nf = feature.nf();
    if (value == "-1" && nf.feature() == "stress") value = kSilence;
    if (nf.feature() == "name") {
      LOG(WARNING) << "Feature 'name' has no effect";
      continue;
    }
    std::string name;
    bool skip;
    if (!ElementName(hmm_features, feature, &registry, &name, &skip)) return false;
    if (skip) continue;
    fenra::AppendLabelElement(name, value, label);
  }
  return values.CheckAllConsumed();
}

bool AddNameAndContextualFeatures(int position, const std::vector<std::string>& names,
                                  const HmmFeatures& hmm_features, const FeatureData& feature_data,
                                  std::string* label) {
  if (!hmm_features.is_supra_segmental() &&
      !AppendPhoneContext(position, names, hmm_features.context_size(), label)) {
    return false;
  }
  if (!AddContextFeatures(hmm_features, feature_data, label)) {
    LOG(ERROR) << "Error: !(AddContextFeatures(hmm_features, feature_data, hmm_name))";
    return false;
  }
  return true;
}

bool AddHmmFeatures(const HmmFeatures& hmm_features, int specification_type, Utterance* utterance) {
  SpecificationHelper specs(utterance, static_cast<Specification::Type>(specification_type));
  std::vector<std::string> names;
  names.reserve(specs.Size());
  for (int i = 0; i < specs.Size(); ++i) names.push_back(specs.Get(i).name());
  for (int i = 0; i < specs.Size(); ++i) {
    Specification* spec = specs.GetMutable(i);
    std::string label;
    if (!AddNameAndContextualFeatures(i, names, hmm_features, spec->feature_data(), &label)) {
      LOG(ERROR) << "Error: !(AddNameAndContextualFeatures( spec_pos, names, hmm_features, "
                    "spec->feature_data(), &hmm_name))";
      return false;
    }
    if (hmm_features.is_supra_segmental()) {
      StoreSupraSegmentalLabel(*spec, label, &specs, utterance);
    } else {
      spec->set_model_name(label);
    }
  }
  return true;
}

}  // namespace speech::tts
