// The labels of an engine utterance's specifications, from the typed feature values that the
// feature extractor stored in each one, read back in the order of the voice's HmmFeatures.
#pragma once

#include <string>
#include <vector>

#include "vocalis/schemas/features/hmm_features.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

// Labels every specification of the type (a Specification::Type; others are fatal): its
// `model_name`, or in the supra-segmental form the `supra_segmental_model_name` of every
// specification of a vowel's syllable. False after an error line at the first label that cannot
// be made; the ones before it stay.
bool AddHmmFeatures(const HmmFeatures& hmm_features, int specification_type, Utterance* utterance);

// Appends the whole label of the specification at `position`: its phone context, unless the
// labels are supra-segmental, and its features.
bool AddNameAndContextualFeatures(int position, const std::vector<std::string>& names,
                                  const HmmFeatures& hmm_features, const FeatureData& feature_data,
                                  std::string* label);

// Appends one element per configured feature. Every feature uses up its value, and all values
// must be used up.
bool AddContextFeatures(const HmmFeatures& hmm_features, const FeatureData& feature_data,
                        std::string* label);

}  // namespace speech::tts
