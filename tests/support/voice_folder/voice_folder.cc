#include "tests/support/voice_folder/voice_folder.h"

#include <google/protobuf/text_format.h>

#include "vocalis/framework/resources/resource_builder.h"
#include "vocalis/schemas/pipeline/pipeline.pb.h"
#include "vocalis/schemas/pipeline/resource.pb.h"

namespace test_support {

sarno::Res VoiceFolder::Build(const std::string& classname, const std::string& params,
                              const std::string& name) {
  sarno::ResourceDef def;
  def.set_name(name.empty() ? classname : name);
  def.set_classname(classname);
  CHECK(google::protobuf::TextFormat::ParseFromString(params, def.mutable_params())) << params;
  return sarno::BuildResource(def, {path()}, &manager_);
}

sarno::Res VoiceFolder::BuildDefined(const std::string& definition, const std::string& name) {
  sarno::PipelineDef def;
  CHECK(google::protobuf::TextFormat::ParseFromString(definition, &def)) << definition;
  for (const sarno::ResourceDef& resource : def.resource()) {
    if (resource.name() == name) return sarno::BuildResource(resource, {path()}, &manager_);
  }
  return sarno::Res(sarno::kStatusResourceNotDefined, "No resource " + name + " in the definition");
}

}  // namespace test_support
