// The specification step: one synthesis target per phoneme of an utterance (phone voices) or per
// pair of neighbouring phonemes (diphone voices), each with the linguistic features that the
// voice's feature set asks for. The phonemes may first be renamed into a universal phoneme set.
//
// Built once per voice, then shared: Run changes only the utterance it is given.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "vocalis/lexicon/features/linguistic_features.h"
#include "vocalis/schemas/phonology/tts_to_ipa_mapping.pb.h"

namespace speech::tts {

class AddSpecification {
 public:
  // With a universal phonology, phonemes are renamed through its mapping and the features read its
  // properties. Logs and returns false when the features cannot be set up.
  bool Init(const Phonology& phonology, const FeatureSet& feature_set,
            const Phonology* universal_phonology);

  const FeatureSet& feature_set() const { return feature_set_; }
  bool use_diphones() const { return use_diphones_; }

  // Builds the specifications of the type, then their features. With
  // `add_feature_set_to_diagnostics` a unit-selection run also copies the feature set into the
  // utterance's diagnostics. Every failure logs and returns false, keeping what was written before
  // it.
  bool Run(Utterance* utterance, Specification::Type type, bool use_central_state_mid,
           bool add_feature_set_to_diagnostics) const;

  // The specifications alone, into a list that must be empty. The specifications carry no
  // timing, so `use_central_state_mid` changes nothing.
  bool AddSpecificationStream(Utterance* utterance, Specification::Type type,
                              bool use_central_state_mid) const;

  // The features of one specification.
  bool CalculateFeatures(Utterance* utterance, Specification::Type type, int index) const;

 private:
  std::unique_ptr<LinguisticFeatures> linguistic_features_;
  FeatureSet feature_set_;
  bool use_diphones_ = false;
  std::map<std::string, std::string> phoneme_mapping_;  // Empty without a universal phonology.
};

// Each phoneme's universal name. Later pairs replace earlier ones. False for a null map.
bool BuildPhonemeMapping(const TtsToIpaMapping& mapping,
                         std::map<std::string, std::string>* phoneme_mapping);

// Renames every phoneme but "sil". Logs and returns false at the first that the map lacks; those
// before it stay renamed.
bool ConvertPhonemeStream(const std::map<std::string, std::string>& phoneme_mapping,
                          Utterance* utterance);

}  // namespace speech::tts
