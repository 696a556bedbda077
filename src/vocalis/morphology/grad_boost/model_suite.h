// The named models of a morphology pack and the numbers of the features they read.
//
// Stored, with no padding: a MarisaDictionary from feature text to feature number, an int32 number
// of models, and for each a name (int32 length and bytes) followed by the model.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "vocalis/morphology/grad_boost/model.h"

namespace grad_boost {

class ModelSuite {
 public:
  // Logs why it fails; a name seen before fails the load.
  bool Load(speech::tts::FileResource& file);

  const std::map<std::string, std::unique_ptr<GradBoostModel>>& models() const { return models_; }
  const speech::fenra::MarisaDictionary& feature_ids() const { return feature_ids_; }

 private:
  std::map<std::string, std::unique_ptr<GradBoostModel>> models_;
  speech::fenra::MarisaDictionary feature_ids_;
};

}  // namespace grad_boost
