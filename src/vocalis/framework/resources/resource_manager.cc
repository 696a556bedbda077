#include "vocalis/framework/resources/resource_manager.h"

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/framework/resources/prefetcher.h"
#include "vocalis/framework/threads/thread_pool.h"

namespace sarno {
namespace {

class PrefetcherWrapper : public Runnable, public speech::InterruptedCallback {
 public:
  explicit PrefetcherWrapper(ResourcePrefetcher* prefetcher) : prefetcher_(prefetcher) {}

  Res Run() override {
    prefetcher_->Prefetch(this);
    return Res();
  }

  bool IsInterrupted() const override { return Runnable::IsInterrupted(); }

 private:
  ResourcePrefetcher* const prefetcher_;
};

}  // namespace

Res ResourceManager::BaseResource::CheckType(const std::string& name,
                                             const std::type_info& requested) const {
  if (requested == type_) return Res();
  return Res(kStatusResourceTypeMismatch,
             base::StrCat(
                 "Error retrieving resource ", name, ": Type ", base::TypeName(requested.name()),
                 " requested, but stored resource is of type ", base::TypeName(type_.name()), "."));
}

Res ResourceManager::BaseResource::Load() {
  if (!builder_) return Res();
  const sarno::MutexLock lock(&mutex_);
  if (!loaded_) {
    load_status_ = builder_();
    loaded_ = true;
  }
  return load_status_;
}

ResourceManager::ResourceManager(const ResourceManager* parent) : parent_(parent) {}

ResourceManager::~ResourceManager() {
  prefetch_pool_.reset();
  prefetchers_.clear();
  for (auto name = names_in_order_.rbegin(); name != names_in_order_.rend(); ++name) {
    resources_.erase(*name);
  }
}

Res ResourceManager::CheckAddition(const std::string& name, bool has_value) const {
  if (!has_value) return Res(kStatusInvalidArgument, "resource '" + name + "' has no value");
  if (name.empty()) return Res(kStatusInvalidArgument, "resource name is empty or missing");
  if (resources_.count(name) != 0) {
    return Res(kStatusDuplicateResource, "Duplicate definition for resource '" + name + "'");
  }
  return Res();
}

Res ResourceManager::FindResource(const std::string& name,
                                  std::shared_ptr<BaseResource>* out) const {
  if (const auto found = resources_.find(name); found != resources_.end()) {
    *out = found->second;
    return Res();
  }
  if (parent_ != nullptr) return parent_->FindResource(name, out);
  return Res(kStatusResourceNotDefined, "Resource '" + name + "' not defined");
}

void ResourceManager::StoreResource(const std::string& name,
                                    std::shared_ptr<BaseResource> resource) {
  resources_[name] = std::move(resource);
  names_in_order_.push_back(name);
}

void ResourceManager::AddPrefetcher(std::unique_ptr<ResourcePrefetcher> prefetcher) {
  prefetchers_.push_back(std::move(prefetcher));
}

void ResourceManager::GetPrefetchers(std::vector<ResourcePrefetcher*>* prefetchers) const {
  for (const auto& prefetcher : prefetchers_) prefetchers->push_back(prefetcher.get());
  if (parent_ != nullptr) parent_->GetPrefetchers(prefetchers);
}

Res ResourceManager::StartPrefetching() {
  std::vector<ResourcePrefetcher*> prefetchers;
  GetPrefetchers(&prefetchers);
  if (prefetchers.empty()) return Res();

  const sarno::MutexLock lock(&prefetch_mutex_);
  if (!prefetch_pool_) {
    prefetch_pool_ = std::make_unique<ThreadPool>(1, /*create_now=*/true);
    RETURN_IF_FAILED(prefetch_pool_->Start());
  }
  for (size_t i = 0; i < prefetchers.size(); ++i) {
    const Res status =
        prefetch_pool_->Schedule(std::make_unique<PrefetcherWrapper>(prefetchers[i]));
    if (status.is_error()) LOG(ERROR) << "Error on scheduling prefetcher " << i << ": " << status;
  }
  return Res();
}

}  // namespace sarno
