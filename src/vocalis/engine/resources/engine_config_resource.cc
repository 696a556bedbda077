#include "vocalis/engine/resources/engine_config_resource.h"

#include <google/protobuf/text_format.h>

namespace speech::tts {

EngineConfigOverrides& EngineOverrides() {
  static EngineConfigOverrides overrides;
  return overrides;
}

sarno::Res EngineConfigResource::AfterLoad() {
  const EngineConfigOverrides& overrides = EngineOverrides();
  if (!overrides.text.empty() &&
      !google::protobuf::TextFormat::MergeFromString(overrides.text, proto_.get())) {
    return sarno::Res(sarno::kStatusInvalidParams,
                      "Could not merge engine overrides into engine config.");
  }
  if (overrides.num_search_units >= 0) {
    proto_->mutable_unit_selection()->mutable_preselection()->set_num_search_units(
        overrides.num_search_units);
  }
  return sarno::Res();
}

struct EngineConfigResourceBuilder : ProtoResourceBuilder<EngineConfigResource> {
  EngineConfigResourceBuilder() : ProtoResourceBuilder("EngineConfig") {}
};
REGISTER_CLASS(EngineConfigResourceBuilder);

}  // namespace speech::tts
