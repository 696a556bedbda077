// The parts of the feature table, one per level of the item tree, and what they share. Every
// function receives a segment item and climbs from it: segment -> syllable -> word -> token ->
// phrase.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"

namespace speech::fenra::features {

using FeatureTable = std::unordered_map<std::string_view, FeatureFunction>;

void AddPhoneFeatures(FeatureTable* table);
void AddSyllableFeatures(FeatureTable* table);
void AddWordFeatures(FeatureTable* table);
void AddPhraseFeatures(FeatureTable* table);

// What positions give when the item is not where its container says.
inline constexpr int kPositionNotFound = -999;

// The n-th ancestor of the item; null when the tree ends first.
const LinguisticItem* Ancestor(const LinguisticItem& item, int generations);

// Logs "<message> Item dump: <the item's features>" and returns false.
bool FailWithDump(const char* message, const LinguisticItem* item);

// Calls `visit` on each item `depth` levels below `container`, in text order, until it returns
// false. Returns false when `visit` did.
template <typename Visit>
bool ForEachDescendant(const LinguisticItem& container, int depth, Visit&& visit) {
  bool go_on = true;
  ForEachDaughter(container, [&](const LinguisticItem* daughter) {
    go_on = depth <= 1 ? visit(daughter) : ForEachDescendant(*daughter, depth - 1, visit);
    return go_on;
  });
  return go_on;
}

// The 1-based position of `item` among the items `depth` levels below `container`; 0 when it is
// not among them.
int PositionAmongDescendants(const LinguisticItem& container, int depth,
                             const LinguisticItem& item);

// A feature's value as text: a string as it is, a bool as "true" or "false", a number in decimal.
std::string ValueText(const Val& value);

// The 1-based position of `item` among the daughters of `container`, or 0 when it is not there.
int PositionAmongDaughters(const LinguisticItem& container, const LinguisticItem& item);

}  // namespace speech::fenra::features
