#include "tests/support/voice_folder/voice_folder.h"

#include <google/protobuf/text_format.h>

#include "vocalis/framework/resources/resource_builder.h"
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

}  // namespace test_support
