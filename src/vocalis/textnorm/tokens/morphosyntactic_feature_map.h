// A language's mapping from grammatical features, given in markup as a structured vector or found
// by morphological analysis, to the feature texts that its verbalising grammars read. Built once,
// then only read.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vocalis/schemas/markup/morphosyntactic_feature_vector.pb.h"
#include "vocalis/schemas/textnorm/morphosyntactic_feature_map.pb.h"

namespace speech::tts {

class MorphosyntacticFeatureMap {
 public:
  // The first mapping of a key wins.
  void Init(const MorphosyntacticFeatureMapProto& proto);

  // The text of exactly this gender, number and case, or the default features.
  std::string Compose(const MorphosyntacticFeatureVector& features) const;

  // From one analysed word's attributes (category to value) and explicit feature tags, which
  // replace what the analysis gives: "__", the number and ",", the gender-number, "," and the case;
  // empty without a gender-number and a case.
  std::string Compose(const std::map<std::string, std::string>& attributes,
                      const std::vector<std::string>& tags) const;

  // The text used when no mapping applies.
  const std::string& default_features() const { return proto_.default_features(); }

 private:
  struct Kind {
    std::map<std::pair<std::string, std::string>, std::string> by_source;
    std::set<std::string> dests;
  };

  MorphosyntacticFeatureMapProto proto_;
  Kind gender_numbers_;
  Kind cases_;
  Kind definiteness_;
  Kind numbers_;
  std::map<std::tuple<int, int, int>, std::string> by_vector_;  // Gender, number, case.
};

}  // namespace speech::tts
