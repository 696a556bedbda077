#include "vocalis/framework/resources/resource_builder.h"

#include <utility>

#include "base/strings.h"
#include "vocalis/framework/resources/prefetcher.h"
#include "vocalis/schemas/pipeline/resource.pb.h"

namespace sarno {
namespace {

Res MissingAttribute(const char* attribute, const ResourceDef& def) {
  return Res(
      kStatusInvalidArgument,
      base::StrCat("Missing ", attribute, " attribute in resource definition:", def.DebugString()));
}

}  // namespace

const std::string& BaseDirectory(const DataPaths& data_paths) {
  return data_paths.empty() ? base::EmptyString() : data_paths.front();
}

Res ValidateResourceDef(const ResourceDef& def) {
  if (def.name().empty()) return MissingAttribute("name", def);
  if (def.classname().empty()) return MissingAttribute("classname", def);
  return Res();
}

Res CreateResourceBuilder(const ResourceDef& def, std::unique_ptr<ResourceBuilder>* out) {
  return InstantiateRegistered(def.classname() + "ResourceBuilder", out);
}

Res CreateSessionResourceBuilder(const ResourceDef& def,
                                 std::unique_ptr<SessionResourceBuilder>* out) {
  return InstantiateRegistered(def.classname() + "SessionResourceBuilder", out);
}

Res BuildResource(const ResourceDef& def, const DataPaths& data_paths, ResourceManager* manager) {
  RETURN_IF_FAILED(ValidateResourceDef(def));
  std::unique_ptr<ResourceBuilder> builder;
  RETURN_IF_FAILED(CreateResourceBuilder(def, &builder));
  return builder->Build(def.name(), def.params(), data_paths, manager);
}

Res BuildSessionResource(const ResourceDef& def, const Params& session_params,
                         ResourceManager* manager) {
  RETURN_IF_FAILED(ValidateSessionResourceDef(def));
  std::unique_ptr<SessionResourceBuilder> builder;
  RETURN_IF_FAILED(CreateSessionResourceBuilder(def, &builder));
  Params params = def.params();
  params.MergeFrom(session_params);
  RETURN_IF_FAILED(builder->Build(def.name(), params, manager));
  return Res();
}

Res CreateResourcePrefetcher(const std::string& type_name, const void* value,
                             std::unique_ptr<RegisteredResourcePrefetcher>* out) {
  RETURN_IF_FAILED(InstantiateRegistered(type_name + "RegisteredResourcePrefetcher", out));
  (*out)->set_resource(value);
  return Res();
}

Res RegisterPrefetcherIfRequested(const std::string& type_name, const Params& params,
                                  const void* value, ResourceManager* manager) {
  if (!params.GetExtension(PrefetchParams::id).prefetch()) return Res();
  std::unique_ptr<RegisteredResourcePrefetcher> prefetcher;
  RETURN_IF_FAILED(CreateResourcePrefetcher(type_name, value, &prefetcher));
  manager->AddPrefetcher(std::move(prefetcher));
  return Res();
}

}  // namespace sarno
