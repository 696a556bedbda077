#include "vocalis/lexicon/lexicon_resource.h"

#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/schemas/resources/lexicon_resource_params.pb.h"

namespace speech::tts {
namespace {

class LexiconResourceResourceBuilder
    : public CompoundResource<LexiconResourceParams, LexiconResource> {
  sarno::Res Create(const sarno::Params&, const LexiconResourceParams& params,
                    sarno::ResourceManager* manager, const std::string& base_directory,
                    std::unique_ptr<LexiconResource>* out) override {
    const Phonology* phonology;
    RETURN_IF_FAILED(manager->GetResource(params.phonology_ref(), &phonology));
    std::unique_ptr<FileResource> source = OpenDataSource(base_directory, params.data_source());
    if (!source) {
      return sarno::Res(sarno::kStatusInvalidParams, "Failed to open lexicon data source");
    }
    std::unique_ptr<Lexicon> lexicon = ReadLexicon(phonology, source.get());
    if (!lexicon) return sarno::Res(sarno::kStatusInvalidParams, "Failed to load lexicon");
    *out = std::make_unique<LexiconResource>(std::move(lexicon), std::move(source));
    return sarno::Res();
  }
};

REGISTER_CLASS(LexiconResourceResourceBuilder);

}  // namespace

sarno::Res GetLexiconResource(const sarno::ResourceManager& manager, const std::string& name,
                              const Lexicon** lexicon) {
  const LexiconResource* resource;
  RETURN_IF_FAILED(manager.GetResource(name, &resource));
  *lexicon = resource->lexicon();
  return sarno::Res();
}

}  // namespace speech::tts
