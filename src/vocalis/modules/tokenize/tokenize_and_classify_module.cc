#include "vocalis/modules/tokenize/tokenize_and_classify_module.h"

#include "vocalis/modules/controller/module_registry.h"
#include "vocalis/modules/controller/tts_system.h"

namespace speech::fenra {

bool TokenizeAndClassifyGrmModule::Init(const ProjectFile& project) {
  tts::TextnormParams params;
  std::unique_ptr<tts::GrmManager> manager =
      LoadGrammarAndSettings(project, "tokenize_and_classify", &params);
  if (manager == nullptr) return false;
  return algorithm_.Setup(manager.release(), /*borrowed=*/false, params,
                          system()->phonology().GetDefinitions(), &system()->lexicon());
}

REGISTER_TTS_MODULE("tokenize_and_classify_morwick", TokenizeAndClassifyGrmModule);

}  // namespace speech::fenra
