#include "vocalis/modules/controller/module_registry.h"

#include <map>

namespace speech::fenra {
namespace {

// Made on first use, by whichever registration runs first. The map is never destroyed: it holds
// only names and function pointers, the process's end reclaims it, and a lookup from another
// object's destructor at exit still finds it. Freeing it at exit would change nothing a caller
// sees while the process runs.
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
