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
  // The parts log their own failures. Set up from the definitions that the system's phonology was
  // built from, they fail only with it; a generator over a part that failed would syllabify,
  // stress and check every unknown word against an empty phonology.
  if (!syllabify->InitFromDefinitions(definitions) || !stress_assigner->Init(definitions)) {
    return nullptr;
  }
  if (!g2p->Load(file.get(), phonology)) return nullptr;
  auto generator = std::make_unique<tts::PronunciationGenerator>(std::move(g2p));
  if (!generator->Init(definitions, std::move(syllabify), std::move(stress_assigner))) {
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
