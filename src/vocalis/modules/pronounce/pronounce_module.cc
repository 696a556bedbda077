#include "vocalis/modules/pronounce/pronounce_module.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/lexicon/g2p/fst_g2p.h"
#include "vocalis/modules/controller/module_registry.h"
#include "vocalis/modules/controller/tts_system.h"

namespace speech::fenra {
namespace {

// The keys of the model, in the order in which they are looked for.
constexpr const char* kModelKeys[] = {"g2p_fst", "G2pFstFile"};

// The generator over the model, set up from the system's phonology; null after an error line.
std::unique_ptr<const tts::PronunciationGenerator> LoadGenerator(const ProjectFile& project,
                                                                 const std::string& key,
                                                                 const TtsSystem& system) {
  const std::unique_ptr<tts::FileResource> file = system.NewFileResource();
  if (!project.Open(*file, key, 0)) {
    FENRA_LOG_ERROR("Couldn't open %s [%s]", key.c_str(), ProjectPath(project, key).c_str());
    return nullptr;
  }
  const tts::Phonology& phonology = system.phonology();
  const tts::PhonologyDefinitions& definitions = phonology.GetDefinitions();
  auto g2p = std::make_unique<tts::FstG2p>();
  auto syllabify = std::make_unique<tts::Syllabify>();
  auto stress_assigner = std::make_unique<tts::DefaultStressAssigner>();
  if (!syllabify->InitFromDefinitions(definitions) || !stress_assigner->Init(definitions)) {
    FENRA_LOG_ERROR("Failed to set up syllabification and stress for %s", key.c_str());
    return nullptr;
  }
  if (!g2p->Load(file.get(), phonology)) {
    FENRA_LOG_ERROR("Failed to load the G2P model of %s [%s]", key.c_str(),
                    ProjectPath(project, key).c_str());
    return nullptr;
  }
  auto generator = std::make_unique<tts::PronunciationGenerator>(std::move(g2p));
  if (!generator->Init(definitions, std::move(syllabify), std::move(stress_assigner))) {
    FENRA_LOG_ERROR("Failed to set up the pronunciation generator of %s", key.c_str());
    return nullptr;
  }
  return generator;
}

}  // namespace

bool PronounceModule::Init(const ProjectFile& project) {
  std::unique_ptr<const tts::PronunciationGenerator> generator;
  for (const char* key : kModelKeys) {
    if (!project.definitions().Contains(key)) continue;
    generator = LoadGenerator(project, key, *system());
    if (generator == nullptr) return false;
    break;
  }
  algorithm_.Setup(&system()->phonology(), &system()->lexicon(), std::move(generator));
  return true;
}

REGISTER_TTS_MODULE("pronounce", PronounceModule);

}  // namespace speech::fenra
