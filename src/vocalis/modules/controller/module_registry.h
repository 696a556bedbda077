// The process-wide map from module name to factory. The library registers its modules while it
// loads, before any thread runs, and the map is only read afterwards.
//
//   REGISTER_TTS_MODULE("pronounce", PronounceModule);
#pragma once

#include <memory>
#include <string>

#include "vocalis/modules/controller/tts_module.h"

namespace speech::fenra {

// Makes a module for the system, not yet initialised.
using ModuleFactory = std::unique_ptr<TTSModule> (*)(TtsSystem* system);

class ModuleRegistry {
 public:
  // False, dropping the factory without a message, when the name is taken.
  static bool Register(const std::string& name, ModuleFactory factory);

  // A new module of that name for the system, or null for a name that nothing registered.
  static std::unique_ptr<TTSModule> Create(const std::string& name, TtsSystem* system);
};

template <typename Module>
std::unique_ptr<TTSModule> MakeModule(TtsSystem* system) {
  return std::make_unique<Module>(system);
}

#define REGISTER_TTS_MODULE(name, Module) REGISTER_TTS_MODULE_AT(__COUNTER__, name, Module)
#define REGISTER_TTS_MODULE_AT(counter, name, Module) \
  REGISTER_TTS_MODULE_JOIN(counter, name, Module)
#define REGISTER_TTS_MODULE_JOIN(counter, name, Module)           \
  [[maybe_unused]] static const bool kModuleRegistered##counter = \
      ::speech::fenra::ModuleRegistry::Register(name, &::speech::fenra::MakeModule<Module>)

}  // namespace speech::fenra
