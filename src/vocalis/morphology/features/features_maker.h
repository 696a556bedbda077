// Turns a sentence, given as every token's surface form and lexicon analyses, into a set of feature
// names per token, which the morphology models score. The names are a contract with the models of
// the voices, so they are made byte for byte as the models were trained with:
//
//   case:N:nom, POS:N:ONLY, gender:   from the token's analyses
//   Lex:кота, Ascii,DigitsOnly        from its surface form
//   Suffix-2:та                       its last characters (Russian)
//   Lex:кота:0, POS:N:ONLY:-1         each of those of the token and its neighbours, with the
//   offset Offset:1,-3                       the distance from the sentence's ends, near them
//   DigitFollowedBy-Lex:дома:0        a number's next token (Russian)
#pragma once

#include <set>
#include <string>
#include <vector>

#include "vocalis/morphology/analysis/analysis.h"

namespace nlp::morphology {

// The candidate analyses of every token of a sentence.
using TokenAnalyses = std::vector<std::vector<Analysis>>;
using FeatureSet = std::set<std::string>;

class FeaturesMaker {
 public:
  FeaturesMaker() = default;
  FeaturesMaker(int left_context, int right_context, int edge_distance)
      : left_context_(left_context), right_context_(right_context), edge_distance_(edge_distance) {}
  virtual ~FeaturesMaker() = default;

  // Replaces `features` with one set per token. The two lists must have the same size; anything
  // else is fatal. `context` is handed on to AddContextFeatures. The languages here change the
  // features through the steps below; a maker of another kind may make them its own way. There is
  // no second form with a leading argument that it would ignore, nor a query that answers 0:
  // neither has a name or an argument type that a caller could use, and nothing would call them.
  virtual void MakeFeatures(const TokenAnalyses& token_analyses,
                            const std::vector<std::string>& surface_forms, int context,
                            std::vector<FeatureSet>* features) const;

 protected:
  // What a language adds once every token has its window of features.
  virtual void AddContextFeatures(const TokenAnalyses& token_analyses,
                                  const std::vector<std::string>& surface_forms, int context,
                                  std::vector<FeatureSet>* features) const {}

  // The token's own features, before they are given their offsets.
  virtual void MakeTokenFeatures(const std::vector<Analysis>& analyses,
                                 const std::string& surface_form, FeatureSet* features) const;
  virtual void AddAnalysisFeatures(const std::vector<Analysis>& analyses,
                                   FeatureSet* features) const;
  virtual void AddSurfaceFeatures(const std::string& surface_form, FeatureSet* features) const;

 private:
  int left_context_ = 1;   // Tokens to the left whose features a token receives.
  int right_context_ = 1;  // Tokens to the right.
  int edge_distance_ = 5;  // How near the sentence's ends the offset feature is made.
};

class PolishFeaturesMaker : public FeaturesMaker {
 public:
  PolishFeaturesMaker() : FeaturesMaker(1, 1, 5) {}
};

// Adds the last characters of every token and, to a token with a digit, the features of the next.
class RussianFeaturesMaker : public FeaturesMaker {
 protected:
  void AddSurfaceFeatures(const std::string& surface_form, FeatureSet* features) const override;
  void AddContextFeatures(const TokenAnalyses& token_analyses,
                          const std::vector<std::string>& surface_forms, int context,
                          std::vector<FeatureSet>* features) const override;

 private:
  int num_suffix_features_ = 3;
};

}  // namespace nlp::morphology
