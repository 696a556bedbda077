// Homograph resolution: picks one reading of an ambiguous spelling by trying families of context
// rules in a fixed precedence; the first family that selects a reading decides.
//
// ResolveTokenHomographs works on tokens before verbalising, and may turn a token into a semiotic
// one through a reading's translation rule. ResolveHomographsSimple works on words after
// verbalising and morphological analysis, and may also decide by morphosyntactic features.
#pragma once

#include <string>
#include <vector>

#include "vocalis/schemas/textnorm/textnorm_params.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/grm_algorithm.h"
#include "vocalis/textnorm/homographs/homograph_definitions.h"

namespace speech::tts {

class ResolveHomographsSimple : public TextnormAlgorithm {
 public:
  ResolveHomographsSimple() : TextnormAlgorithm("ResolveHomographSimple") {}

  // The voice's UTF-8 utility object is not taken: lower-casing, the only step that is handed it,
  // ignores it.
  void Init(const HomographIndex& index, const TextnormParams& params);

  // Gives each homograph word without an id the id of its chosen reading. Always true.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

 private:
  struct Choice;
  bool Resolve(int i, Utterance* utterance, TextnormDiagnostics* record) const;
  const HomographDefinition* ByFeatures(const Token& token,
                                        const std::vector<HomographDefinition>& readings,
                                        std::string* features) const;

  HomographIndex index_;
  std::vector<std::string> precedence_;
};

class ResolveTokenHomographs : public GrmAlgorithm {
 public:
  ResolveTokenHomographs() : GrmAlgorithm("resolve_token_homographs") {}

  bool Init(const GrmManager* manager, const HomographIndex& index);

  // Always true.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

 private:
  bool Resolve(int i, Utterance* utterance, TextnormDiagnostics* record) const;
  // Makes the token the reading: through its translation rule, or as a homograph of its word id.
  bool Apply(const HomographDefinition& reading, const std::string& input, Token* token,
             TextnormDiagnostics* record) const;

  HomographIndex index_;
};

// A token whose name is a capitalised word: two bytes or more, an ASCII capital first and no other.
bool IsProperWord(const Token& token);

}  // namespace speech::tts
