#include "vocalis/lexicon/specification/add_specification.h"

#include "base/logging.h"
#include "vocalis/engine/utterance/integrity.h"
#include "vocalis/lexicon/phonology/lexical_pronunciation.h"

namespace speech::tts {

bool AddSpecification::Init(const Phonology& phonology, const FeatureSet& feature_set,
                            const Phonology* universal_phonology) {
  feature_set_ = feature_set;
  use_diphones_ = feature_set.unit_type() == FeatureSet::DIPHONE;
  linguistic_features_ = std::make_unique<LinguisticFeatures>();
  const Phonology* features_phonology = &phonology;
  if (universal_phonology != nullptr) {
    BuildPhonemeMapping(universal_phonology->GetDefinitions().tts_to_ipa(), &phoneme_mapping_);
    features_phonology = universal_phonology;
  }
  if (!linguistic_features_->Setup(features_phonology->GetDefinitions())) {
    LOG(ERROR) << "Error: !(linguistic_features_->Setup( features_phonology->definitions()))";
    return false;
  }
  return true;
}

bool AddSpecification::Run(Utterance* utterance, Specification::Type type,
                           bool use_central_state_mid, bool add_feature_set_to_diagnostics) const {
  if (add_feature_set_to_diagnostics && type == Specification::UNIT_SELECTION) {
    *utterance->mutable_diagnostics()->mutable_unit_selection()->mutable_feature_set() =
        feature_set_;
  }
  if (!AddSpecificationStream(utterance, type, use_central_state_mid)) {
    LOG(ERROR)
        << "Error: !(AddSpecificationStream(utt, specification_type, use_central_state_mid))";
    return false;
  }
  for (int i = 0; i < SpecificationHelper(*utterance, type).Size(); ++i) {
    if (!CalculateFeatures(utterance, type, i)) {
      LOG(ERROR) << "Error: !(CalculateFeatures(utt, specification_type, i))";
      return false;
    }
  }
  return true;
}

bool AddSpecification::AddSpecificationStream(Utterance* utterance, Specification::Type type,
                                              bool /*use_central_state_mid*/) const {
  if (!CheckIntegrity(utterance->linguistic())) {
    LOG(ERROR) << "Error: (!(helper.CheckIntegrity())). message: "
               << "Integrity check failed for utterance " << utterance->filename();
    return false;
  }
  if (!phoneme_mapping_.empty() && !ConvertPhonemeStream(phoneme_mapping_, utterance)) {
    LOG(ERROR) << "Error: !(ConvertPhonemeStream(phoneme_mapping_, utt))";
    return false;
  }
  SpecificationHelper specifications(utterance, type);
  if (!specifications.Empty()) {
    LOG(ERROR) << "Error: (!(spec_helper.Empty())). message: "
               << "Empty stream for utterance " << utterance->filename();
    return false;
  }

  auto& phonemes = *utterance->mutable_linguistic()->mutable_phonemes();
  const int count = phonemes.size();
  // A diphone hangs under its right phoneme.
  const int first = use_diphones_ ? 1 : 0;
  specifications.Reserve(std::max(count - first, 0));
  for (int i = first; i < count; ++i) {
    Specification* specification = specifications.Append();
    const int index = specification->links().own_index();
    specification->set_name(use_diphones_ ? phonemes[i - 1].name() + "-" + phonemes[i].name()
                                          : phonemes[i].name());
    specification->mutable_links()->set_parent(i);
    phonemes[i].mutable_links()->set_first_child(index);
    phonemes[i].mutable_links()->set_last_child(index);
  }
  return true;
}

bool AddSpecification::CalculateFeatures(Utterance* utterance, Specification::Type type,
                                         int index) const {
  SpecificationHelper specifications(utterance, type);
  FeatureData data;
  const bool calculated = linguistic_features_->CalculateFeatureSet(
      *utterance, specifications, specifications.Get(index), feature_set_, &data);
  // What was computed before a failure stays, as it would in place.
  specifications.GetMutable(index)->mutable_feature_data()->MergeFrom(data);
  if (!calculated) {
    LOG(ERROR) << "Error: !(linguistic_features_->CalculateFeatureSet( utt, spec_helper, "
                  "spec_helper.Get(spec_index), *feature_set_, "
                  "spec_helper.GetMutable(spec_index)->mutable_feature_data()))";
  }
  return calculated;
}

bool BuildPhonemeMapping(const TtsToIpaMapping& mapping,
                         std::map<std::string, std::string>* phoneme_mapping) {
  if (phoneme_mapping == nullptr) {
    LOG(ERROR) << "Invalid output map!";
    return false;
  }
  for (const auto& pair : mapping.phonemes()) {
    (*phoneme_mapping)[pair.tts_phoneme()] = pair.ipa_phoneme();
  }
  return true;
}

bool ConvertPhonemeStream(const std::map<std::string, std::string>& phoneme_mapping,
                          Utterance* utterance) {
  for (Phoneme& phoneme : *utterance->mutable_linguistic()->mutable_phonemes()) {
    if (phoneme.name() == kSilence) continue;
    const auto found = phoneme_mapping.find(phoneme.name());
    if (found == phoneme_mapping.end()) {
      LOG(ERROR) << "Failed to lookup target phoneme for source phoneme \"" << phoneme.name()
                 << "\"!";
      return false;
    }
    phoneme.set_name(found->second);
  }
  return true;
}

}  // namespace speech::tts
