// The Japanese tokenizers: they turn the markup of a sentence into tokens. Items with text are read
// by the grammar rule "TOKENIZE" (or, in JapaneseTokenizerKiru, by the dictionary segmenter), items
// with words, a pause or a semiotic value become tokens directly. A phrase-break token of empty
// name opens and closes every sentence.
#pragma once

#include <string>
#include <vector>

#include "vocalis/schemas/textnorm/japanese_tokenizer_kiru.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/grm_algorithm.h"

namespace speech::tts::japanese {

class TokenizerGrm : public GrmAlgorithm {
 public:
  // Needs the rule "TOKENIZE" in the manager, which must outlive the tokenizer.
  bool Init(const GrmManager* manager);

  // False when an item cannot be tokenised; the tokens before it stay.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

  // Appends the tokens of the texts. The grammar version compiles each text and parses the best
  // path of "TOKENIZE" into tokens; it logs and fails at the first text that the rule refuses.
  virtual bool TokenizeInputs(const std::vector<InputText>& inputs, Utterance* utterance,
                              TextnormDiagnostics* record) const;

 protected:
  explicit TokenizerGrm(std::string name) : GrmAlgorithm(std::move(name)) {}

  // The grammar version, for derived tokenizers that hand parts of their text back to it.
  bool TokenizeWithGrammar(const std::vector<InputText>& inputs, Utterance* utterance,
                           TextnormDiagnostics* record) const {
    return TokenizerGrm::TokenizeInputs(inputs, utterance, record);
  }

 private:
  bool AddSayTokens(int say_index, Utterance* utterance, TextnormDiagnostics* record) const;
};

}  // namespace speech::tts::japanese
