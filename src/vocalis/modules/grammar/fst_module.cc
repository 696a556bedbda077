#include "vocalis/modules/grammar/fst_module.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/modules/controller/tts_system.h"
#include "vocalis/schemas/config/engine_config.pb.h"

namespace speech::fenra {

std::unique_ptr<tts::GrmManager> FstModule::LoadGrammar(const ProjectFile& project,
                                                        const std::string& key) const {
  if (!project.definitions().Contains(key)) {
    FENRA_LOG_ERROR("Project must contain a definition for \"%s\"", key.c_str());
    return nullptr;
  }
  // Both lines name the resource itself, as ReadProjectProto does: a file that failed to open has
  // no path yet, so its line ends in "", and an asset is named by its normalised path.
  const std::unique_ptr<tts::FileResource> file = system()->NewFileResource();
  if (!project.Open(*file, key, 0)) {
    FENRA_LOG_ERROR("Couldn't open \"%s\" from \"%s\"", key.c_str(), file->path().c_str());
    return nullptr;
  }
  auto manager = std::make_unique<tts::GrmManager>();
  if (!manager->LoadArchive(file.get())) {
    FENRA_LOG_ERROR("Error loading \"%s\" from \"%s\"", key.c_str(), file->path().c_str());
    return nullptr;
  }
  return manager;
}

bool FstModule::ReadTextnormParams(const ProjectFile& project, tts::TextnormParams* params) const {
  tts::EngineConfig config;
  if (project.definitions().Contains("engine_config")) {
    if (!ReadProjectProto(project, "engine_config", &config)) return false;
  } else if (project.definitions().Contains("textnorm_params")) {
    if (!ReadProjectProto(project, "textnorm_params", config.mutable_textnorm())) return false;
  }
  *params = config.textnorm();
  return true;
}

std::unique_ptr<tts::GrmManager> FstModule::LoadGrammarAndSettings(
    const ProjectFile& project, const std::string& key, tts::TextnormParams* params) const {
  if (!project.definitions().Contains(key)) {
    FENRA_LOG_ERROR("Project file must contain a definition for '%s'", key.c_str());
    return nullptr;
  }
  std::unique_ptr<tts::GrmManager> manager = LoadGrammar(project, key);
  if (manager == nullptr || !ReadTextnormParams(project, params)) return nullptr;
  return manager;
}

}  // namespace speech::fenra
