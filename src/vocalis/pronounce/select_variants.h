// After pronunciation, a linear model chooses among the pronunciation variants of the words that it
// knows, from their context: the neighbouring words, phonemes and tones, the word's syntax and its
// identity. A word whose variant changes gets the new syllables and phonemes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "vocalis/lexicon/lexicon.h"
#include "vocalis/schemas/pronounce/variant_model.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/textnorm_algorithm.h"

namespace speech::tts {

class SelectVariants : public TextnormAlgorithm {
 public:
  SelectVariants() : TextnormAlgorithm("select_variants") {}

  // The lexicon must outlive the step. Always true.
  bool Init(const Lexicon* lexicon, const ClassificationModel& model);

  // Always true.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

  // The features of the word at `index`, which has a word on each side.
  std::vector<std::string> ExtractFeatures(const Utterance& utterance, int index) const;

 private:
  // False when the general loop is to handle the word.
  bool SelectSingleWordVariant(Utterance* utterance, int index, TextnormDiagnostics* record) const;
  void SelectVariant(Utterance* utterance, int index, TextnormDiagnostics* record) const;
  void AddWeights(const std::string& feature, std::vector<float>* scores) const;
  // One score per variant, in the order of the variant names: the weights of every feature of the
  // word, those of the word's own form of the feature ("<id>:<feature>") first.
  std::vector<float> ScoreVariants(const Utterance& utterance, int index, size_t variants) const;
  void ReplacePronunciation(Utterance* utterance, int index,
                            const LexicalPronunciation& pronunciation,
                            TextnormDiagnostics* record) const;

  std::map<std::string, std::vector<float>> weights_;
  std::set<std::string> words_;
  const Lexicon* lexicon_ = nullptr;
};

}  // namespace speech::tts
