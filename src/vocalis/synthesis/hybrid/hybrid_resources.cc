#include "vocalis/synthesis/hybrid/hybrid_resources.h"

#include "base/logging.h"
#include "vocalis/engine/resources/voice_params_resource.h"
#include "vocalis/framework/file/paths.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/framework/resources/data_source.h"
#include "vocalis/schemas/resources/fenra1_unit_selection_voice_resource_params.pb.h"
#include "vocalis/schemas/resources/hmm_voice_resource_params.pb.h"
#include "vocalis/schemas/resources/treemap_config_resource_params.pb.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"

namespace speech::tts {
namespace {

sarno::Res Invalid(const std::string& message) {
  return sarno::Res(sarno::kStatusInvalidParams, message);
}

// The params that name files which the synthesis opens itself: scale factors that it reads and
// diagnostics that it writes.
constexpr const char* kFileParams[] = {"param_scale_factors_file", "trace_durs_file",
                                       "hmm_diag_file", "lmge_diag_file"};

// Resolves the file params below the data directory. False, after an ERROR line, for one that
// leaves it, or for any in a package, whose assets no file of the synthesis lies among.
bool ResolveFileParams(const std::string& base_directory, fenra::TreeMap* config) {
  for (const char* key : kFileParams) {
    const fenra::Val* value = config->Find(key);
    if (value == nullptr) continue;
    if (!IsAbsolutePath(base_directory)) {
      LOG(ERROR) << "Refusing data path \"" << value->AsString() << "\" of \"" << key
                 << "\" in a voice of the package";
      return false;
    }
    const std::optional<std::string> path = DataFilePath(base_directory, value->AsString());
    if (!path) return false;
    config->SetString(key, *path);
  }
  return true;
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
    if (!ResolveFileParams(base_directory, &resource->config)) {
      return Invalid("A file of the tree map config leaves the data directory");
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
    fenra::VoiceInfo info;
    const int type = fenra::ReadVoiceHeader(&info, file);
    if (type != 2 && type != 3) return Invalid("Expecting HMM voice");
    // Full and embedded voices ("synthesis_method" "embedded_hmm") read the same files.
    const fenra::Val* method = config->config.Find("synthesis_method");
    const bool embedded = method != nullptr && method->AsString() == "embedded_hmm";
    resource->voice =
        embedded ? fenra::hmm::CreateEmbeddedHmmVoice(file) : fenra::hmm::ReadHmmVoiceTag(file);
    if (resource->voice == nullptr) return Invalid("Failed to manufacture HMM voice");
    if (!resource->voice->Load(file)) return Invalid("Failed to load HMM voice");
    *out = std::move(resource);
    return sarno::Res();
  }
};

sarno::Res LoadCompositeAudio(const sarno::Params& params, const sarno::DataPaths& data_paths,
                              std::unique_ptr<CompositeAudioResource>* out) {
  if (!params.HasExtension(DataSourceParams::id)) {
    return Invalid("Invalid params: expected DataSourceParams!");
  }
  auto resource = std::make_unique<CompositeAudioResource>();
  resource->source =
      OpenDataSource(sarno::BaseDirectory(data_paths), params.GetExtension(DataSourceParams::id));
  if (resource->source == nullptr) return Invalid("Failed to open CAF data source");
  resource->audio = std::make_unique<fenra::CompositeAudio>();
  if (!resource->audio->Load(resource->source.get())) {
    return Invalid("Failed to load composite audio index");
  }
  *out = std::move(resource);
  return sarno::Res();
}

struct CompositeAudioResourceResourceBuilder : sarno::ResourceBuilderBase<CompositeAudioResource> {
  CompositeAudioResourceResourceBuilder()
      : ResourceBuilderBase("CompositeAudioResource", LoadCompositeAudio) {}
};

class Fenra1UnitSelectionVoiceResourceResourceBuilder
    : public CompoundResource<Fenra1UnitSelectionVoiceResourceParams,
                              Fenra1UnitSelectionVoiceResource> {
  sarno::Res Create(const sarno::Params&, const Fenra1UnitSelectionVoiceResourceParams& params,
                    sarno::ResourceManager* manager, const std::string& base_directory,
                    std::unique_ptr<Fenra1UnitSelectionVoiceResource>* out) override {
    const TreeMapConfigResource* config = nullptr;
    RETURN_IF_FAILED(manager->GetResource(params.treemap_config_ref(), &config));
    auto resource = std::make_unique<Fenra1UnitSelectionVoiceResource>();
    resource->source = OpenDataSource(base_directory, params.data_source());
    if (resource->source == nullptr) {
      return Invalid("Cannot open \"" + params.data_source().path() + "\" for reading");
    }
    fenra::VoiceInfo info;
    const int type = fenra::ReadVoiceHeader(&info, *resource->source);
    if (type == fenra::kNoVoiceType) return Invalid("Unsupported voice type");
    if (type != fenra::kMappedUnitSelectionVoice) {
      return Invalid("Expecting memory mapped unit selection voice");
    }
    if (!config->config.Contains("synthesis_method")) {
      return Invalid("Synthesis method not specified in configuration");
    }
    resource->voice = fenra::CreateUnitSelectionVoice(config->config, /*fast=*/true);
    if (resource->voice == nullptr) return Invalid("Failed to manufacture unit selection voice");
    if (!resource->voice->LoadMemoryMapped(*resource->source)) {
      return Invalid("Failed to load unit selection voice");
    }
    // A voice without its cost weights or exclusions would search with wrong costs.
    if (!resource->voice->Configure(config->config)) {
      return Invalid("Failed to configure unit selection voice");
    }
    if (params.dunmorr_gaussian_sequence_signature_indexing()) {
      return Invalid("Fenra1 voices do not support dunmorr anymore.");
    }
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
    fenra::HybridSynthesizer& synthesizer = *resource->synthesizer;
    synthesizer.set_params(&config->config);
    synthesizer.CompileLinguisticAttributes();
    if (params.has_hmm_voice_ref()) {
      const HmmVoiceResource* voice = nullptr;
      RETURN_IF_FAILED(manager->GetResource(params.hmm_voice_ref(), &voice));
      synthesizer.SetHmmVoice(voice->voice.get(), /*owned=*/false);
    } else {
      const CompositeAudioResource* audio = nullptr;
      RETURN_IF_FAILED(manager->GetResource(params.composite_audio_ref(), &audio));
      const Fenra1UnitSelectionVoiceResource* voice = nullptr;
      RETURN_IF_FAILED(manager->GetResource(params.usel_voice_ref(), &voice));
      synthesizer.SetCompositeAudio(audio->audio.get(), /*owned=*/false);
      synthesizer.SetUnitSelectionVoice(voice->voice.get(), /*owned=*/false);
    }
    *out = std::move(resource);
    return sarno::Res();
  }
};

REGISTER_CLASS(TreeMapConfigResourceResourceBuilder);
REGISTER_CLASS(HmmVoiceResourceResourceBuilder);
REGISTER_CLASS(CompositeAudioResourceResourceBuilder);
REGISTER_CLASS(Fenra1UnitSelectionVoiceResourceResourceBuilder);
REGISTER_CLASS(Fenra1HybridSynthesizerResourceResourceBuilder);

}  // namespace
}  // namespace speech::tts
