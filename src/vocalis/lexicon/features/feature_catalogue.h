// Every feature that a voice's feature set may ask for, by level: its name, its type, how it is
// computed, and its value when the navigation found no item. The names are those that the voices'
// models were trained on, and so are their values.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vocalis/lexicon/features/feature_value.h"
#include "vocalis/lexicon/features/utterance_items.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

// Each looks the feature up by name, for item `n` or for none (an index outside its list). False,
// after an ERROR line, for an unknown name and for the few features that can fail.
bool GetPhonemeFeature(const UtteranceItems& items, const std::string& name, int n,
                       FeatureValue* value);
bool GetSyllableFeature(const UtteranceItems& items, const std::string& name, int n,
                        FeatureValue* value);
bool GetWordFeature(const UtteranceItems& items, const std::string& name, int n,
                    FeatureValue* value);
// The phrase that begins with word `n`.
bool GetPhraseFeature(const UtteranceItems& items, const std::string& name, int n,
                      FeatureValue* value);

// A feature computed on a specification, or on none.
using CustomFeatureFunction = bool (*)(const UtteranceItems& items, const Utterance& utterance,
                                       const Specification* specification, FeatureValue* value);

// The custom features, in the order in which they are registered.
const std::vector<std::pair<std::string, CustomFeatureFunction>>& CustomFeatures();

}  // namespace speech::tts
