// A temporary folder of voice data, and the resources that are built from it.
//
//   VoiceFolder voice;
//   voice.Write("defs", definitions.SerializeAsString());
//   voice.Build("Phonology", "[speech.tts.DataSourceParams.id] { path: 'defs' }");
//   const Phonology& phonology = voice.Get<Phonology>("Phonology");
#pragma once

#include <string>

#include "base/logging.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/framework/resources/resource_manager.h"

namespace test_support {

class VoiceFolder : public TempFolder {
 public:
  // Builds a resource from the text of its Params. Unless it is given a name, it has its class's.
  sarno::Res Build(const std::string& classname, const std::string& params,
                   const std::string& name = "");

  // Builds the resource of that name as the text of a pipeline definition defines it.
  sarno::Res BuildDefined(const std::string& definition, const std::string& name);

  // The resource must exist.
  template <typename T>
  const T& Get(const std::string& name) const {
    const T* resource;
    CHECK(manager_.GetResource(name, &resource).ok()) << name;
    return *resource;
  }

  const sarno::ResourceManager& manager() const { return manager_; }

 private:
  sarno::ResourceManager manager_;
};

}  // namespace test_support
