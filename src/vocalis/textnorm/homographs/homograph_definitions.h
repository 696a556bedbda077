// A voice's homographs: for each ambiguous spelling, its readings and the context rules that
// select them, as one resource that both resolvers and the pronouncers share.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "vocalis/schemas/textnorm/homograph_definitions.pb.h"

namespace speech::tts {

// Each spelling's definitions, in file order.
using HomographIndex = std::unordered_map<std::string, std::vector<HomographDefinition>>;

// The two indexes that the resource builds over the definitions. They are free functions because
// HomographDefinitions is the generated message.

// Appends a copy of every definition, in file order, to the list of its spelling. Always true.
bool GroupBySpelling(const HomographDefinitions& definitions, HomographIndex* index);

// Clears `defaults`, then gives each spelling the word id of its last definition marked
// `is_default`.
void DefaultWordIds(const HomographDefinitions& definitions,
                    std::map<std::string, std::string>* defaults);

class HomographDefinitionsResource {
 public:
  explicit HomographDefinitionsResource(const HomographDefinitions& definitions);

  const HomographIndex& all() const { return all_; }
  // Only the spellings none of whose readings needs morphosyntactic features: those are resolved
  // on words, after analysis.
  const HomographIndex& without_features() const { return without_features_; }
  const std::map<std::string, std::string>& defaults() const { return defaults_; }

 private:
  HomographIndex all_;
  HomographIndex without_features_;
  std::map<std::string, std::string> defaults_;
};

// Reads a morphosyntactic feature text, an analysis as the morphological analyzer writes it, such
// as "lead~~POS=N~~number=pl" or "BASE_FORM=lead~~POS=N", into a map from category to value.
std::map<std::string, std::string> ParseMorphosyntacticFeatures(const std::string& text);

}  // namespace speech::tts
