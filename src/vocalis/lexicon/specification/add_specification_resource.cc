#include "vocalis/lexicon/specification/add_specification_resource.h"

#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/framework/resources/proto_files.h"
#include "vocalis/lexicon/features/data/hmm_feature_set.h"

namespace speech::tts {
namespace {

sarno::Res Invalid(const std::string& message) {
  return sarno::Res(sarno::kStatusInvalidParams, message);
}

class AddSpecificationResourceResourceBuilder
    : public CompoundResource<AddSpecificationResourceParams, AddSpecificationResource> {
  sarno::Res Create(const sarno::Params&, const AddSpecificationResourceParams& params,
                    sarno::ResourceManager* manager, const std::string& base_directory,
                    std::unique_ptr<AddSpecificationResource>* out) override {
    const Phonology* phonology;
    RETURN_IF_FAILED(manager->GetResource(params.phonology_ref(), &phonology));
    const std::unique_ptr<FileResource> source =
        OpenDataSource(base_directory, params.data_source());
    if (!source) return Invalid("Failed to open feature set source");

    HmmFeatures hmm_features;
    FeatureSet feature_set;
    if (params.feature_set_type() == AddSpecificationResourceParams::HMM) {
      if (!ReadProtoFromFileResource(source.get(), &hmm_features)) {
        return Invalid("Failed to load HMM features set");
      }
      if (!HmmFeaturesToFeatureSet(hmm_features, &feature_set)) {
        return Invalid("Failed to convert HMM features");
      }
    } else if (!ReadProtoFromFileResource(source.get(), &feature_set)) {
      return Invalid("Failed to load feature set");
    }

    // A universal phonology counts only when it says that it is one.
    const Phonology* universal = nullptr;
    if (!params.universal_phonology_ref().empty()) {
      RETURN_IF_FAILED(manager->GetResource(params.universal_phonology_ref(), &universal));
      if (!universal->GetDefinitions().universal_phoneset()) universal = nullptr;
    }
    auto algo = std::make_unique<AddSpecification>();
    if (!algo->Init(*phonology, feature_set, universal)) {
      return Invalid("Failed to initialize specification");
    }
    *out = std::make_unique<AddSpecificationResource>(std::move(hmm_features), std::move(algo),
                                                      params.feature_set_type(),
                                                      params.specification_type());
    return sarno::Res();
  }
};

REGISTER_CLASS(AddSpecificationResourceResourceBuilder);

}  // namespace
}  // namespace speech::tts
