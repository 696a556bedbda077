// From a ResourceDef to a resource. A definition of class "C" is built by the registered class
// "CResourceBuilder", or "CSessionResourceBuilder" when it is a session's. A builder is created,
// called once and deleted. See builder_templates.h for the usual shapes of one.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "vocalis/framework/object.h"
#include "vocalis/framework/resources/resource_manager.h"
#include "vocalis/framework/status.h"
#include "vocalis/schemas/pipeline/params.pb.h"

namespace sarno {

class RegisteredResourcePrefetcher;
class ResourceDef;

// The directories in which a voice's files lie.
using DataPaths = std::list<std::string>;

// The one that builders use: the first, or the empty string.
const std::string& BaseDirectory(const DataPaths& data_paths);

class ResourceBuilder : public Object {
 public:
  // Makes the resource and adds it to the manager under `name`.
  virtual Res Build(const std::string& name, const Params& params, const DataPaths& data_paths,
                    ResourceManager* manager) = 0;

  // Whether the value is made without the manager, from the parameters and files alone. The build
  // itself never asks.
  virtual bool IsSelfContained() const = 0;
};

class SessionResourceBuilder : public Object {
 public:
  virtual Res Build(const std::string& name, const Params& params, ResourceManager* manager) = 0;
};

// A definition without a name or a class name fails with kStatusInvalidArgument.
Res ValidateResourceDef(const ResourceDef& def);
inline Res ValidateSessionResourceDef(const ResourceDef& def) { return ValidateResourceDef(def); }

Res CreateResourceBuilder(const ResourceDef& def, std::unique_ptr<ResourceBuilder>* out);
Res CreateSessionResourceBuilder(const ResourceDef& def,
                                 std::unique_ptr<SessionResourceBuilder>* out);

// Both validate the definition, create its builder and call it. The session's parameters are merged
// over the definition's.
Res BuildResource(const ResourceDef& def, const DataPaths& data_paths, ResourceManager* manager);
Res BuildSessionResource(const ResourceDef& def, const Params& session_params,
                         ResourceManager* manager);

// Creates the class "<type_name>RegisteredResourcePrefetcher" for the value.
Res CreateResourcePrefetcher(const std::string& type_name, const void* value,
                             std::unique_ptr<RegisteredResourcePrefetcher>* out);

// Gives the manager such a prefetcher when `params` ask for one through PrefetchParams.
Res RegisterPrefetcherIfRequested(const std::string& type_name, const Params& params,
                                  const void* value, ResourceManager* manager);

}  // namespace sarno
