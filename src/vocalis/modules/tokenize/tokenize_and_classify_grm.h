// The first module's algorithm: turns the markup sentence of an utterance into its tokens. Free
// text goes through the cascade of tokenising rules, whose best path the token parser reads;
// markup that says what it is (word ids, semiotic classes, pauses) becomes tokens directly. Plain
// words are then classified against the lexicon, and words whose spelling marks the stress are
// resolved. The token list opens and closes with a phrase break.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vocalis/lexicon/lexicon.h"
#include "vocalis/modules/controller/tts_module.h"
#include "vocalis/modules/grammar/grm_algorithm.h"
#include "vocalis/schemas/phonology/phonology_defs.pb.h"
#include "vocalis/schemas/textnorm/textnorm_params.pb.h"
#include "vocalis/textnorm/base/grm_algorithm.h"

namespace speech::fenra {

class TokenizeAndClassifyGrm : public GrmAlgorithm {
 public:
  TokenizeAndClassifyGrm() : rule_core_("tokenize_and_classify") {}

  // Takes the manager over unless it is borrowed, whatever the outcome; a borrowed manager must
  // outlive the algorithm, which never deletes it. Needs the rule "TOKENIZE_AND_CLASSIFY" and each
  // listed tokenisation rule, which are applied in order, or that rule alone when none is listed. A
  // rule stored as an input look-ahead transducer is converted here, once, in the manager. The
  // lexicon must outlive the algorithm.
  bool Setup(tts::GrmManager* manager, bool borrowed, const tts::TextnormParams& params,
             const tts::PhonologyDefinitions& definitions, const tts::Lexicon* lexicon);

  // False at the first say that cannot be tokenised; the tokens before it stay.
  virtual bool Process(ModuleUtterance* utterance) const;

  // Appends the tokens of one free text. False, after an error line, when a rule rejects it or
  // its token description does not read.
  virtual bool Tokenize(ModuleUtterance* utterance, const std::string& text) const;

 private:
  struct Rule {
    std::string name;
    // A look-ahead rule, which reads the text only once it is renumbered for its matcher.
    bool lookahead;
  };

  bool AddRule(const std::string& name);
  bool ProcessSay(const tts::Say& say, int index, ModuleUtterance* utterance) const;
  bool AddMarkupWord(const std::string& id, const std::string& variant,
                     ModuleUtterance* utterance) const;
  void ClassifyNewTokens(int first, ModuleUtterance* utterance) const;
  void ClassifyAsWord(Token* token) const;
  void ResolveStressMarks(ModuleUtterance* utterance) const;

  const tts::Lexicon* lexicon_ = nullptr;
  std::vector<Rule> rules_;
  tts::PhonologyDefinitions definitions_;
  tts::GrmCore rule_core_;  // Applies the rules of the manager.
};

}  // namespace speech::fenra
