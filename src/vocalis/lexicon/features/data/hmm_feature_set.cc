#include "vocalis/lexicon/features/data/hmm_feature_set.h"

namespace speech::tts {

bool HmmFeaturesToFeatureSet(const HmmFeatures& hmm_features, FeatureSet* feature_set) {
  feature_set->set_unit_type(hmm_features.unit_type());
  for (const HmmFeatures::LinguisticFeature& feature : hmm_features.feature()) {
    if (feature.has_nf()) (*feature_set->add_nf() = feature.nf()).set_type(feature.type());
    if (feature.has_custom()) {
      (*feature_set->add_custom() = feature.custom()).set_type(feature.type());
    }
  }
  return true;
}

}  // namespace speech::tts
