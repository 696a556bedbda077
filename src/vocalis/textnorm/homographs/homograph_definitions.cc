#include "vocalis/textnorm/homographs/homograph_definitions.h"

#include "vocalis/morphology/analysis/analysis.h"

namespace speech::tts {

bool GroupBySpelling(const HomographDefinitions& definitions, HomographIndex* index) {
  for (const HomographDefinition& definition : definitions.definition()) {
    (*index)[definition.spelling()].push_back(definition);
  }
  return true;
}

void DefaultWordIds(const HomographDefinitions& definitions,
                    std::map<std::string, std::string>* defaults) {
  defaults->clear();
  for (const HomographDefinition& definition : definitions.definition()) {
    if (definition.is_default()) (*defaults)[definition.spelling()] = definition.wordid();
  }
}

HomographDefinitionsResource::HomographDefinitionsResource(
    const HomographDefinitions& definitions) {
  GroupBySpelling(definitions, &all_);
  for (const auto& [spelling, readings] : all_) {
    bool needs_features = false;
    for (const HomographDefinition& reading : readings) {
      needs_features = needs_features || reading.morphosyntactic_features_size() > 0;
    }
    if (!needs_features) without_features_.emplace(spelling, readings);
  }
  DefaultWordIds(definitions, &defaults_);
}

std::map<std::string, std::string> ParseMorphosyntacticFeatures(const std::string& text) {
  nlp::morphology::Analysis features;
  nlp::morphology::ParseAnalysis(text, &features);
  return features;
}

}  // namespace speech::tts
