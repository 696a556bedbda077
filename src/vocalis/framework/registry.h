// A table of classes that can be created by name.
#pragma once

#include <map>
#include <memory>

namespace speech {

// Filled while the library loads and only read afterwards, so it takes no lock. A factory is a
// plain function, since it only ever makes a default-constructed `T`, and hands its object over as
// a unique_ptr: the caller owns it either way, and a throw cannot leak it.
template <typename Key, typename Base>
class Registry {
 public:
  // False when the name is taken; the earlier class then stays.
  template <typename T>
  bool RegisterClass(const Key& name) {
    return factories_.emplace(name, []() -> std::unique_ptr<Base> { return std::make_unique<T>(); })
        .second;
  }

  void Unregister(const Key& name) { factories_.erase(name); }

  // Null for an unknown name.
  std::unique_ptr<Base> CreateObject(const Key& name) const {
    const auto found = factories_.find(name);
    return found != factories_.end() ? found->second() : nullptr;
  }

 private:
  std::map<Key, std::unique_ptr<Base> (*)()> factories_;
};

}  // namespace speech
