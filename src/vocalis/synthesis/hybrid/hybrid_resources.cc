#include "vocalis/synthesis/hybrid/hybrid_resources.h"

#include "vocalis/engine/resources/voice_params_resource.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/framework/resources/data_source.h"
#include "vocalis/schemas/resources/hmm_voice_resource_params.pb.h"
#include "vocalis/schemas/resources/treemap_config_resource_params.pb.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"

namespace speech::tts {
namespace {

sarno::Res Invalid(const std::string& message) {
  return sarno::Res(sarno::kStatusInvalidParams, message);
}

class TreeMapConfigResourceResourceBuilder
    : public CompoundResource<TreeMapConfigResourceParams, TreeMapConfigResource> {
  sarno::Res Create(const sarno::Params&, const TreeMapConfigResourceParams& params,
                    sarno::ResourceManager* manager, const std::string& base_directory,
                    std::unique_ptr<TreeMapConfigResource>* out) override {
    auto resource = std::make_unique<TreeMapConfigResource>();
    for (const DataSourceParams& source : params.data_sources()) {
      std::unique_ptr<FileResource> file = OpenDataSource(base_directory, source);
      if (file == nullptr) return Invalid("Failed to open tree map data source");
      if (!resource->config.ReadParams(*file)) return Invalid("Failed to load tree map config");
    }
    if (!params.voice_params_ref().empty()) {
      const VoiceParams* voice_params = nullptr;
      RETURN_IF_FAILED(manager->GetResource(params.voice_params_ref(), &voice_params));
    }
    if (!resource->attributes.CompilePhoneDefs(resource->config)) {
      return Invalid("Failed to initialize linguistic attributes!");
    }
    *out = std::move(resource);
    return sarno::Res();
  }
};

class HmmVoiceResourceResourceBuilder
    : public CompoundResource<HmmVoiceResourceParams, HmmVoiceResource> {
  sarno::Res Create(const sarno::Params&, const HmmVoiceResourceParams& params,
                    sarno::ResourceManager* manager, const std::string& base_directory,
                    std::unique_ptr<HmmVoiceResource>* out) override {
    const TreeMapConfigResource* config = nullptr;
    RETURN_IF_FAILED(manager->GetResource(params.treemap_config_ref(), &config));
    auto resource = std::make_unique<HmmVoiceResource>();
    resource->source = OpenDataSource(base_directory, params.data_source());
    if (resource->source == nullptr) {
      return Invalid("Cannot open \"" + params.data_source().path() + "\" for reading");
    }
    FileResource& file = *resource->source;
    const int64_t start = file.tell();
    fenra::VoiceInfo info;
    const int type = fenra::ReadVoiceHeader(&info, file);
    if (type != 2 && type != 3) return Invalid("Expecting HMM voice");
    // Full and embedded voices ("synthesis_method" "embedded_hmm") read the same files.
    file.seek(SEEK_SET, start);
    resource->voice = fenra::hmm::HmmVoice::Read(file);
    if (resource->voice == nullptr) return Invalid("Failed to load HMM voice");
    *out = std::move(resource);
    return sarno::Res();
  }
};

class Fenra1HybridSynthesizerResourceResourceBuilder
    : public CompoundResource<Fenra1HybridSynthesizerResourceParams,
                              Fenra1HybridSynthesizerResource> {
  sarno::Res Create(const sarno::Params&, const Fenra1HybridSynthesizerResourceParams& params,
                    sarno::ResourceManager* manager, const std::string&,
                    std::unique_ptr<Fenra1HybridSynthesizerResource>* out) override {
    const TreeMapConfigResource* config = nullptr;
    RETURN_IF_FAILED(manager->GetResource(params.treemap_config_ref(), &config));
    auto resource = std::make_unique<Fenra1HybridSynthesizerResource>();
    resource->params = params;
    resource->synthesizer = std::make_unique<fenra::HybridSynthesizer>();
    resource->synthesizer->set_params(&config->config);
    resource->synthesizer->CompileLinguisticAttributes();
    if (!params.has_hmm_voice_ref()) {
      return Invalid("Unit-selection voices are not supported in this build: no hmm_voice_ref");
    }
    const HmmVoiceResource* voice = nullptr;
    RETURN_IF_FAILED(manager->GetResource(params.hmm_voice_ref(), &voice));
    resource->synthesizer->SetHmmVoice(voice->voice.get(), /*owned=*/false);
    *out = std::move(resource);
    return sarno::Res();
  }
};

REGISTER_CLASS(TreeMapConfigResourceResourceBuilder);
REGISTER_CLASS(HmmVoiceResourceResourceBuilder);
REGISTER_CLASS(Fenra1HybridSynthesizerResourceResourceBuilder);

}  // namespace
}  // namespace speech::tts
