// Decides whether a word that no lexicon knows is read as a word, spelled letter by letter, or
// split into a spelled part and a word part: every character is tagged "A" (read as a word) or "L"
// (spelled), with at most one change between the two, and a linear model over hashed character
// n-gram features picks the tagging. Applied to out-of-lexicon tokens, to the parts of telephone
// numbers and, for English, to the labels of domain names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vocalis/lexicon/lexicon.h"
#include "vocalis/schemas/features/ranker_model.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/grm_algorithm.h"

namespace speech::tts {

// The features of a word under a tagging, from the word, its abstraction by the rule
// "ABSTRACTIFY" and the tagging.
class LseqFeatureExtractor {
 public:
  void Init(const GrmAlgorithm* algorithm, const Lexicon* lexicon);
  bool Extract(const std::string& word, const std::string& tagging,
               std::vector<std::string>* features) const;

 private:
  const GrmAlgorithm* algorithm_ = nullptr;
  const Lexicon* lexicon_ = nullptr;
};

class LinearLseqRanker {
 public:
  bool Setup(const GrmAlgorithm* algorithm, const Lexicon* lexicon);
  // Fails, logged, for a hash other than "TextHash32".
  bool LoadModel(const CompactRankerModel& model);

  // The best tagging of `word` among those with at most one change, the earlier on a tie; empty
  // with score 0 when features cannot be extracted.
  std::string Tag(const std::string& word, float* score) const;

  // The sum of the features' weights; 0 for a model without weights.
  float Score(const std::vector<std::string>& features) const;

 private:
  std::vector<float> weights_;
  LseqFeatureExtractor extractor_;
};

class LseqClassifier : public GrmAlgorithm {
 public:
  LseqClassifier() : GrmAlgorithm("lseq_classifier") {}

  // `language` is the phonology's, such as "en"; the lexicon must outlive the classifier.
  bool Init(const CompactRankerModel& model, const std::string& language, const Lexicon* lexicon,
            const GrmManager* manager);

  // Always true.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

  struct Classification {
    std::string tagging;
    std::string first_run;   // the text of the first run of equal tags
    std::string second_run;  // the rest, possibly empty
    float score = 0;
  };
  bool ClassifyLetterSequence(const std::string& word, Classification* result) const;

  // The word with its spelled part upper-cased (spaced out when `spaced`) and its word part
  // lower-cased; unchanged when the lexicon knows it or it holds a digit.
  void NormalizeLetterSequence(const Classification& classification, bool spaced,
                               std::string* word) const;

 private:
  void UpdateExlToken(int index, const Classification& classification, Utterance* utterance,
                      TextnormDiagnostics* record) const;
  void NormalizeTelephone(Token* token, TextnormDiagnostics* record) const;
  void NormalizeDomain(Token* token, TextnormDiagnostics* record) const;

  LinearLseqRanker ranker_;
  const Lexicon* lexicon_ = nullptr;
  std::string language_;
};

}  // namespace speech::tts
