#include "vocalis/modules/verbalize/verbalize_module.h"

#include "vocalis/modules/controller/module_registry.h"
#include "vocalis/modules/controller/tts_system.h"

namespace speech::fenra {
bool VerbalizeGrmModule::Init(const ProjectFile& project) {
  tts::TextnormParams params;
  std::unique_ptr<tts::GrmManager> manager = LoadGrammarAndSettings(project, "verbalize", &params);
  if (manager == nullptr) return false;
  return algorithm_.Setup(manager.release(), /*borrowed=*/false, params, &system()->phonology(),
                          &system()->lexicon());
}

REGISTER_TTS_MODULE("verbalize_morwick", VerbalizeGrmModule);

}  // namespace speech::fenra
