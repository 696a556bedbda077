// Process-wide registries of classes by name. Each class registers a factory under its name at
// start-up (REGISTER_CLASS); callers then create objects from a name held in their options.
//
// A second registration of a name from the same file is ignored and the first factory stays;
// the same name from two files is fatal, as is creating a class that was never registered.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/logging.h"
#include "base/mutex.h"

#pragma push_macro("LOG_SOURCE")
#undef LOG_SOURCE
#define LOG_SOURCE "util/registration/registerer"

namespace video::stabilization {

// Creates objects derived from `Base` through factories that take `Args`.
//
// The entries sit in a hash map under the registry's mutex, lookups included, in place of a map
// that lookups read without a lock: every registration runs at start-up, before any lookup, and
// lookups happen only while a frame selection is made, once per criterion, so the lock is never
// contended. The entries stay until the process ends, so that nothing is removed at exit while a
// lookup of a late static may still run.
template <typename Base, typename... Args>
class Registry {
 public:
  using Factory = std::function<std::unique_ptr<Base>(Args...)>;

  // Returns the name, so that a static initialiser can hold it.
  static std::string Register(const std::string& name, const std::string& file, Factory factory) {
    Entries& entries = GetEntries();
    base::MutexLock lock(&entries.mutex);
    const auto [it, inserted] = entries.map.try_emplace(name, Entry{file, std::move(factory)});
    CHECK_WITH_TEXT(inserted || it->second.file == file, "p.first->second.second == filename")
        << ": Object " << name << " is defined in different files. Please fix the name conflict.";
    return name;
  }

  static bool IsValidName(const std::string& name) {
    Entries& entries = GetEntries();
    base::MutexLock lock(&entries.mutex);
    return entries.map.count(name) > 0;
  }

  // Fatal for a name that was never registered.
  static Factory GetFactory(const std::string& name) {
    Entries& entries = GetEntries();
    base::MutexLock lock(&entries.mutex);
    const auto it = entries.map.find(name);
    CHECK_WITH_TEXT(it != entries.map.end(), "item != objects_->end()")
        << ": Object \"" << name << "\" hasn't been "
        << "defined; maybe you forgot to link the library containing this class, "
        << "or build rule of the library is missing \"whole_archive = 1\"? "
        << "This could also occur as the result of the job being killed "
        << "by the job scheduler, especially if the error is sporadic.";
    return it->second.factory;
  }

  static std::unique_ptr<Base> Create(const std::string& name, Args... args) {
    return GetFactory(name)(std::forward<Args>(args)...);
  }

 private:
  struct Entry {
    std::string file;
    Factory factory;
  };
  struct Entries {
    base::Mutex mutex;
    std::unordered_map<std::string, Entry> map;
  };

  // Never destroyed, so that lookups during shutdown still find their entries.
  static Entries& GetEntries() {
    static Entries* const entries = new Entries;
    return *entries;
  }
};

#define REGISTRY_CONCAT_INNER(a, b) a##b
#define REGISTRY_CONCAT(a, b) REGISTRY_CONCAT_INNER(a, b)

// Registers `Class`, derived from the registry's base, under its own name. `factory` is a callable
// that makes one from the registry's arguments. The file recorded is the log source of the
// registering file, the name its log lines carry.
#define REGISTER_CLASS(RegistryType, Class, factory)              \
  static const std::string REGISTRY_CONCAT(kRegistered_, Class) = \
      RegistryType::Register(#Class, LOG_SOURCE, factory)

}  // namespace video::stabilization

#pragma pop_macro("LOG_SOURCE")
