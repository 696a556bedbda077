// The resource "AddSpecificationResource": a voice's specification step with its feature set.
#pragma once

#include <memory>

#include "vocalis/lexicon/specification/add_specification.h"
#include "vocalis/schemas/features/hmm_features.pb.h"
#include "vocalis/schemas/resources/add_specification_resource_params.pb.h"

namespace speech::tts {

class AddSpecificationResource {
 public:
  AddSpecificationResource(HmmFeatures hmm_features, std::unique_ptr<AddSpecification> algo,
                           AddSpecificationResourceParams::FeatureSetType feature_set_type,
                           Specification::Type specification_type)
      : hmm_features_(std::move(hmm_features)),
        algo_(std::move(algo)),
        feature_set_type_(feature_set_type),
        specification_type_(specification_type) {}

  const AddSpecification& algo() const { return *algo_; }
  // Empty unless the feature set came from HMM features.
  const HmmFeatures& hmm_features() const { return hmm_features_; }
  AddSpecificationResourceParams::FeatureSetType feature_set_type() const {
    return feature_set_type_;
  }
  Specification::Type specification_type() const { return specification_type_; }

 private:
  const HmmFeatures hmm_features_;
  const std::unique_ptr<AddSpecification> algo_;
  const AddSpecificationResourceParams::FeatureSetType feature_set_type_;
  const Specification::Type specification_type_;
};

}  // namespace speech::tts
