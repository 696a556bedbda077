// The engine configuration of a voice, and the two process-wide overrides that every engine
// configuration takes as it loads.
#pragma once

#include <cstdint>
#include <string>

#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/schemas/config/engine_config.pb.h"

namespace speech::tts {

// Both are unset by default. Read without a lock: change them only while no voice is loading.
struct EngineConfigOverrides {
  // An EngineConfig in the text format, merged into each configuration when not empty.
  std::string text;
  // When 0 or more, the number of search units of the unit-selection preselection.
  int32_t num_search_units = -1;
};

EngineConfigOverrides& EngineOverrides();

// Loads the message file, then applies the overrides: a text that does not merge fails the load
// with kStatusInvalidParams.
class EngineConfigResource : public ProtoResource<EngineConfig> {
 protected:
  sarno::Res AfterLoad() override;
};

}  // namespace speech::tts
