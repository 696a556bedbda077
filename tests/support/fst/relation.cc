#include "tests/support/fst/relation.h"

#include <deque>

#include "vocalis/fst/properties/computation.h"

namespace nlp_fst {
namespace {

struct Prefix {
  Prefix Along(const StdArc& arc) const {
    Prefix longer{arc.nextstate, strings, weight + arc.weight.Value()};
    if (arc.ilabel != kEpsilon) longer.strings.first.push_back(arc.ilabel);
    if (arc.olabel != kEpsilon) longer.strings.second.push_back(arc.olabel);
    return longer;
  }

  StateId state;
  StringPair strings;
  float weight;
};

// Extends, from the start, every prefix that `wanted` accepts, and returns the complete paths.
template <class Wanted>
std::vector<std::pair<StringPair, float>> Walk(const StdFst& fst, Wanted wanted) {
  std::vector<std::pair<StringPair, float>> paths;
  std::deque<Prefix> pending;
  if (fst.Start() != kNoStateId) pending.push_back({fst.Start(), {}, 0});
  for (; !pending.empty(); pending.pop_front()) {
    const Prefix& prefix = pending.front();
    if (std::isinf(prefix.weight) || !wanted(prefix)) continue;
    if (const TropicalWeight last = fst.Final(prefix.state); last != TropicalWeight::Zero()) {
      paths.emplace_back(prefix.strings, prefix.weight + last.Value());
    }
    for (const StdArc& arc : Arcs(fst, prefix.state)) pending.push_back(prefix.Along(arc));
  }
  return paths;
}

}  // namespace

bool Relate(Relation* relation, const StringPair& pair, float weight) {
  const auto [entry, is_new] = relation->emplace(pair, weight);
  if (!is_new && entry->second <= weight) return false;
  entry->second = weight;
  return true;
}

Relation RelationOf(const StdFst& fst, size_t max_length) {
  std::map<StateId, Relation> best_prefixes;
  const auto is_short_and_best = [&](const Prefix& prefix) {
    return prefix.strings.first.size() <= max_length &&
           prefix.strings.second.size() <= max_length &&
           Relate(&best_prefixes[prefix.state], prefix.strings, prefix.weight);
  };
  Relation relation;
  for (const auto& [pair, weight] : Walk(fst, is_short_and_best)) Relate(&relation, pair, weight);
  return relation;
}

std::vector<std::pair<StringPair, float>> AllPaths(const StdFst& fst) {
  return Walk(fst, [](const Prefix&) { return true; });
}

bool PropertiesHold(const StdFst& fst) {
  const uint64_t stored = fst.Properties(kFstProperties, false);
  return !(stored & kError) &&
         (fst.Start() == kNoStateId ||
          CompatProperties(stored, ComputeProperties(fst, kFstProperties, nullptr, false)));
}

}  // namespace nlp_fst
