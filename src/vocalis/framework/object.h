// Object, the root of everything that a pipeline definition names by class, and of the messages
// that streams exchange.
//
// A class makes itself known in its own source file, inside its namespace:
//
//   REGISTER_CLASS(DelayStream);
//
// To register it under another name, register an alias of that name.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>

#include "vocalis/framework/registry.h"
#include "vocalis/framework/status.h"

namespace sarno {

class Object {
 public:
  virtual ~Object() = default;
};

struct ObjectRegistry {
  struct Instance {
    // The process's one registry, never freed.
    static speech::Registry<std::string, Object>* get();
  };
};

namespace internal {

Res UnregisteredClass(const std::string& name);
Res RegisteredAsOtherType(const std::type_info& base);

// Keeps a name registered until the process ends or the library is unloaded.
class ClassRegistration {
 public:
  // Fatal unless `registered`.
  ClassRegistration(bool registered, const char* name, const char* file, int line);
  ~ClassRegistration();

 private:
  const char* const name_;
};

}  // namespace internal

// Creates an object of the named class. Fails with kStatusUnregisteredClass, or with
// kStatusTypeMismatch when the class is no `Base`; `out` is then null.
template <typename Base>
Res InstantiateRegistered(const std::string& name, std::unique_ptr<Base>* out) {
  out->reset();
  std::unique_ptr<Object> object = ObjectRegistry::Instance::get()->CreateObject(name);
  if (!object) return internal::UnregisteredClass(name);
  if (dynamic_cast<Base*>(object.get()) == nullptr) {
    return internal::RegisteredAsOtherType(typeid(Base));
  }
  out->reset(dynamic_cast<Base*>(object.release()));
  return Res();
}

}  // namespace sarno

#define REGISTER_CLASS(Class)                                                                   \
  static const ::sarno::internal::ClassRegistration registration_of_##Class(                    \
      ::sarno::ObjectRegistry::Instance::get()->RegisterClass<Class>(#Class), #Class, __FILE__, \
      __LINE__)
