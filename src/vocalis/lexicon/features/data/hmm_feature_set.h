// The features that must be computed before an HMM voice's labels can be written.
#pragma once

#include "vocalis/schemas/features/hmm_features.pb.h"

namespace speech::tts {

// Sets the unit type, and appends each label feature's navigation or custom part. Always true.
bool HmmFeaturesToFeatureSet(const HmmFeatures& hmm_features, FeatureSet* feature_set);

}  // namespace speech::tts
