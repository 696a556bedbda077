#include "vocalis/modules/controller/module_registry.h"

#include <map>

namespace speech::fenra {
namespace {

std::map<std::string, ModuleFactory>& Factories() {
  static auto* const factories = new std::map<std::string, ModuleFactory>;
  return *factories;
}

}  // namespace

bool ModuleRegistry::Register(const std::string& name, ModuleFactory factory) {
  return Factories().emplace(name, factory).second;
}

std::unique_ptr<TTSModule> ModuleRegistry::Create(const std::string& name, TtsSystem* system) {
  const auto found = Factories().find(name);
  return found != Factories().end() ? found->second(system) : nullptr;
}

}  // namespace speech::fenra
