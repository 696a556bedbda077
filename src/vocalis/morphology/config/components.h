// The roots of the morphology components. Each component is built directly by the language set-up
// of the sequence analyzer and owned by its user; none is looked up by name.
#pragma once

#include <string>
#include <vector>

#include "vocalis/morphology/analysis/analysis.h"

namespace nlp::morphology {

class RegistrableNLPComponent {
 public:
  virtual ~RegistrableNLPComponent() = default;
};

// What proposes the candidate analyses of a word.
class Lexicon : public RegistrableNLPComponent {
 public:
  // Replaces `analyses` with those of `word` that agree with `constraints` (attribute name to the
  // value it must have where it has one). False when the lexicon's data fails it.
  virtual bool Lookup(const std::string& word, const Analysis& constraints,
                      std::vector<Analysis>* analyses) const = 0;
};

// The base of the analyzers that give every token of a sentence one analysis.
class Analyzer : public RegistrableNLPComponent {};

}  // namespace nlp::morphology
