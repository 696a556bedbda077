#include "vocalis/framework/object.h"

#include "base/logging.h"

namespace sarno {

speech::Registry<std::string, Object>* ObjectRegistry::Instance::get() {
  // The language makes the first creation of a function's static thread-safe, and runs it once,
  // which is all a run-once guard would do here.
  static auto* const registry = new speech::Registry<std::string, Object>;
  return registry;
}

namespace internal {

Res UnregisteredClass(const std::string& name) {
  return Res(kStatusUnregisteredClass,
             "Attempt to instantiate unregistered class '" + name +
                 "'.  Verify that this class is linked into the binary and registered using the "
                 "REGISTER_CLASS macro.");
}

Res RegisteredAsOtherType(const std::type_info& base) {
  return Res(kStatusTypeMismatch,
             std::string("Type mismatch when instantiating registered class ") + base.name());
}

ClassRegistration::ClassRegistration(bool registered, const char* name, const char* file, int line)
    : name_(name) {
  if (registered) return;
  base::LogMessageFatal(file, line).stream()
      << "Check failed: sarno::ObjectRegistry::Instance::get()->RegisterClass<" << name << ">( \""
      << name << "\") Duplicate class registration: " << name;
}

ClassRegistration::~ClassRegistration() { ObjectRegistry::Instance::get()->Unregister(name_); }

}  // namespace internal
}  // namespace sarno
