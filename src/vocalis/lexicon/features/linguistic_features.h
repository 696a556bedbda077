// The feature vector of a synthesis specification, as a voice's feature set describes it:
// navigation features (a named feature of an item reached from the specification along the
// phonemes, syllables, words or phrases of the utterance), custom features of the specification
// itself, and yes/no questions over navigation features. feature_catalogue.h defines the names.
//
// The values are appended to the specification's FeatureData, one list per type, navigation
// features first, then custom features, then the questions' answers as booleans.
#pragma once

#include <map>
#include <string>

#include "vocalis/engine/utterance/specification_helper.h"
#include "vocalis/lexicon/features/feature_catalogue.h"
#include "vocalis/lexicon/features/feature_value.h"
#include "vocalis/lexicon/phonology/phonology.h"

namespace speech::tts {

class LinguisticFeatures {
 public:
  // Initialises the phonology whose properties and stresses the features read. Always true, as
  // the phonology was initialised from the same definitions before.
  bool Setup(const PhonologyDefinitions& definitions);

  // Appends the features of `focus`, a specification of `specifications`. Every failure logs an
  // ERROR line and returns false, keeping what was appended before it.
  bool CalculateFeatureSet(const Utterance& utterance, const SpecificationHelper& specifications,
                           const Specification& focus, const FeatureSet& feature_set,
                           FeatureData* data) const;

  bool GetNavigationFeature(const Utterance& utterance, const SpecificationHelper& specifications,
                            const Specification& focus, const NavigationFeature& feature,
                            FeatureValue* value) const;
  bool EvaluateQuestion(const Utterance& utterance, const SpecificationHelper& specifications,
                        const Specification& focus, const Question& question, bool* answer) const;
  bool GetCustomFeature(const Utterance& utterance, const std::string& name,
                        const Specification* specification, FeatureValue* value) const;

  static bool AppendFeatureValue(const FeatureValue& value, FeatureData* data);

  // Equal within 2^-18, absolutely near zero and relatively elsewhere.
  static bool AlmostEquals(float a, float b);

 private:
  bool SpecificationFeature(const Utterance& utterance, const SpecificationHelper& specifications,
                            int index, const std::string& name, FeatureValue* value) const;
  bool PhraseFeature(const UtteranceItems& items, const NavigationFeature& feature, int phoneme,
                     FeatureValue* value) const;
  static bool Compare(bool less, const FeatureValue& left, const FeatureValue& right, bool* answer);

  std::map<std::string, CustomFeatureFunction> custom_features_;
  Phonology phonology_;
};

}  // namespace speech::tts
