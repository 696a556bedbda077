// The resource of a voice's sequence analyzer: the analyzer for the phonology's language over the
// morphology pack, with the feature map that turns its analyses into grammar features. Its builder
// is registered as "PortableSequenceAnalyzerResourceResourceBuilder".
#pragma once

#include <memory>
#include <string>

#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/morphology/analyzer/sequence_analyzer.h"
#include "vocalis/schemas/params/resource_reference_params.pb.h"
#include "vocalis/textnorm/tokens/morphosyntactic_feature_map.h"

namespace speech::tts {

class PortableSequenceAnalyzerResource
    : public CompoundResource<ResourceReferenceParams, PortableSequenceAnalyzerResource> {
 public:
  const std::shared_ptr<const nlp::morphology::BaseSequenceAnalyzer>& analyzer() const {
    return analyzer_;
  }
  const MorphosyntacticFeatureMap* feature_map() const { return feature_map_; }

 protected:
  // Finds the phonology, the pack and the feature map, in that order.
  sarno::Res Create(const sarno::Params& params, const ResourceReferenceParams& references,
                    sarno::ResourceManager* manager, const std::string& base_directory,
                    std::unique_ptr<PortableSequenceAnalyzerResource>* out) override;

 private:
  std::shared_ptr<const nlp::morphology::BaseSequenceAnalyzer> analyzer_;
  const MorphosyntacticFeatureMap* feature_map_ = nullptr;
};

}  // namespace speech::tts
