#include "vocalis/lexicon/phonology/utf8_utils_resource.h"

#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/schemas/resources/utf8_utils_resource_params.pb.h"

namespace speech::tts {
namespace {

class Utf8UtilsResourceResourceBuilder
    : public CompoundResource<Utf8UtilsResourceParams, Utf8UtilsResource> {
  sarno::Res Create(const sarno::Params&, const Utf8UtilsResourceParams& params,
                    sarno::ResourceManager* manager, const std::string&,
                    std::unique_ptr<Utf8UtilsResource>* out) override {
    const Phonology* phonology;
    RETURN_IF_FAILED(manager->GetResource(params.phonology_ref(), &phonology));
    *out = std::make_unique<Utf8UtilsResource>(phonology->GetDefinitions().language());
    return sarno::Res();
  }
};

REGISTER_CLASS(Utf8UtilsResourceResourceBuilder);

}  // namespace
}  // namespace speech::tts
