#include "vocalis/modules/verbalize/verbalize_module.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/modules/controller/module_registry.h"
#include "vocalis/modules/controller/tts_system.h"

namespace speech::fenra {
namespace {

constexpr char kGrammarKey[] = "verbalize";

}  // namespace

bool VerbalizeGrmModule::Init(const ProjectFile& project) {
  if (!project.definitions().Contains(kGrammarKey)) {
    FENRA_LOG_ERROR("Project file must contain a definition for 'verbalize'");
    return false;
  }
  std::unique_ptr<tts::GrmManager> manager = LoadGrammar(project, kGrammarKey);
  tts::TextnormParams params;
  if (manager == nullptr || !ReadTextnormParams(project, &params)) return false;
  return algorithm_.Setup(std::move(manager), params, &system()->phonology(), &system()->lexicon());
}

REGISTER_TTS_MODULE("verbalize_morwick", VerbalizeGrmModule);

}  // namespace speech::fenra
