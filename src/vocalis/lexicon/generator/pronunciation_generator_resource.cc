// The resource "PronunciationGenerator": a generator over the grapheme-to-phoneme model of a file,
// with the syllables and stress of a phonology resource.
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/lexicon/g2p/fst_g2p.h"
#include "vocalis/lexicon/generator/pronunciation_generator.h"
#include "vocalis/schemas/resources/pronunciation_generator_resource_params.pb.h"

namespace speech::tts {
namespace {

sarno::Res Invalid(const std::string& message) {
  return sarno::Res(sarno::kStatusInvalidParams, message);
}

class PronunciationGeneratorResourceBuilder
    : public CompoundResource<PronunciationGeneratorResourceParams, PronunciationGenerator> {
  sarno::Res Create(const sarno::Params&, const PronunciationGeneratorResourceParams& params,
                    sarno::ResourceManager* manager, const std::string& base_directory,
                    std::unique_ptr<PronunciationGenerator>* out) override {
    const Phonology* phonology;
    RETURN_IF_FAILED(manager->GetResource(params.phonology_ref(), &phonology));
    const std::string& path = params.fst_g2p_data_source().path();
    const std::unique_ptr<FileResource> model =
        OpenDataSource(base_directory, params.fst_g2p_data_source());
    if (!model) return Invalid("Cannot open \"" + path + "\" for reading");

    // The phonology was set up from these definitions already, so the syllabifier, the stress
    // assigner and the generator below are set up from them unchecked.
    const PhonologyDefinitions& definitions = phonology->GetDefinitions();
    auto syllabify = std::make_unique<Syllabify>();
    syllabify->InitFromDefinitions(definitions);
    auto stress_assigner = std::make_unique<DefaultStressAssigner>();
    stress_assigner->Init(definitions);
    auto g2p = std::make_unique<FstG2p>();
    if (!g2p->Load(model.get(), *phonology)) {
      return Invalid("Failed to load G2P from \"" + path + "\"");
    }
    auto generator = std::make_unique<PronunciationGenerator>(std::move(g2p));
    generator->Init(definitions, std::move(syllabify), std::move(stress_assigner));
    *out = std::move(generator);
    return sarno::Res();
  }
};

REGISTER_CLASS(PronunciationGeneratorResourceBuilder);

}  // namespace
}  // namespace speech::tts
