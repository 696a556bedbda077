// The named, typed and constant objects that streams share: grammars, lexicons, voices, settings.
//
// A voice's manager is filled once, by one thread, and then read without locks by every session.
// Each session has a manager of its own, whose look-ups fall through to the voice's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vocalis/framework/status.h"
#include "vocalis/framework/threads/mutex.h"

namespace sarno {

class ResourcePrefetcher;
class ThreadPool;

class ResourceManager {
 public:
  // One resource, whatever its type.
  class BaseResource {
   public:
    virtual ~BaseResource() = default;

    // Fails with kStatusResourceTypeMismatch; `name` is for the message.
    Res CheckType(const std::string& name, const std::type_info& requested) const;

    // Runs the builder function, if there is one, at most once; every caller gets its result.
    Res Load();

   protected:
    BaseResource(const std::type_info& type, std::function<Res()> builder)
        : type_(type), builder_(std::move(builder)) {}

   private:
    const std::type_info& type_;
    const std::function<Res()> builder_;
    sarno::Mutex mutex_;
    bool loaded_ = false;
    Res load_status_;
  };

  template <typename T>
  class Resource;

  // The parent must outlive this manager.
  explicit ResourceManager(const ResourceManager* parent = nullptr);

  // Stops prefetching, then destroys the resources last first, since each may borrow from those
  // before it.
  virtual ~ResourceManager();

  // Fails with kStatusInvalidArgument for a null value or an empty name, and with
  // kStatusDuplicateResource for a name that this manager itself has; a parent's may be shadowed.
  // The value passes to the manager only on success; on failure the caller still holds it.
  template <typename T>
  Res AddResource(const std::string& name, std::unique_ptr<T>&& value) {
    RETURN_IF_FAILED(CheckAddition(name, value != nullptr));
    StoreResource(name, std::make_shared<Resource<const T*>>(std::move(value)));
    return Res();
  }

  // Borrows a resource of this manager or a parent. `T` must be exactly the type that was added.
  // Fails with kStatusResourceNotDefined or kStatusResourceTypeMismatch and leaves `out` alone.
  template <typename T>
  Res GetResource(const std::string& name, const T** out) const {
    std::shared_ptr<BaseResource> resource;
    RETURN_IF_FAILED(FindResource(name, &resource));
    RETURN_IF_FAILED(resource->CheckType(name, typeid(const T*)));
    RETURN_IF_FAILED(resource->Load());
    *out = static_cast<const Resource<const T*>&>(*resource).value();
    return Res();
  }

  Res FindResource(const std::string& name, std::shared_ptr<BaseResource>* out) const;

  // Replaces any resource of that name.
  void StoreResource(const std::string& name, std::shared_ptr<BaseResource> resource);

  void AddPrefetcher(std::unique_ptr<ResourcePrefetcher> prefetcher);

  // Appends this manager's prefetchers, then those of its parents.
  virtual void GetPrefetchers(std::vector<ResourcePrefetcher*>* prefetchers) const;

  // Runs all those, one after another, on a background thread of this manager.
  Res StartPrefetching();

 private:
  Res CheckAddition(const std::string& name, bool has_value) const;

  const ResourceManager* const parent_;
  std::unordered_map<std::string, std::shared_ptr<BaseResource>> resources_;
  std::vector<std::string> names_in_order_;
  std::vector<std::unique_ptr<ResourcePrefetcher>> prefetchers_;

  sarno::Mutex prefetch_mutex_;
  std::unique_ptr<ThreadPool> prefetch_pool_;
};

// Owns one value, which the optional `builder` completes on first use.
template <typename T>
class ResourceManager::Resource<const T*> : public BaseResource {
 public:
  explicit Resource(std::unique_ptr<const T> value, std::function<Res()> builder = nullptr)
      : BaseResource(typeid(const T*), std::move(builder)), value_(std::move(value)) {}

  // A build under way on another thread ends before its value does.
  ~Resource() override { Load(); }

  const T* value() const { return value_.get(); }

 private:
  const std::unique_ptr<const T> value_;
};

}  // namespace sarno
