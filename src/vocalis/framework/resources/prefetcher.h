// Background work that warms a resource up before its first use.
#pragma once

#include "vocalis/framework/object.h"
#include "vocalis/framework/threads/thread.h"

namespace sarno {

class ResourcePrefetcher : public Object {
 public:
  // Runs beside the resource's readers, and should return soon after `interrupted` says so.
  virtual void Prefetch(const speech::InterruptedCallback* interrupted) = 0;
};

// The base of a prefetcher that is registered as "<resource type>RegisteredResourcePrefetcher".
class RegisteredResourcePrefetcher : public ResourcePrefetcher {
 public:
  void set_resource(const void* resource) { resource_ = resource; }

 protected:
  // The stored value, of the type in the class's name.
  const void* resource() const { return resource_; }

 private:
  const void* resource_ = nullptr;
};

}  // namespace sarno
