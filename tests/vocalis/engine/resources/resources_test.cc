#include "tests/support/messages/messages.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/engine/resources/engine_config_resource.h"
#include "vocalis/engine/resources/voice_params_resource.h"
#include "vocalis/framework/resources/resource_builder.h"
#include "vocalis/schemas/config/engine_config.pb.h"
#include "vocalis/schemas/pipeline/resource.pb.h"

namespace speech::tts {
namespace {

using namespace test_support;

class EngineResources : public testing::Test {
 protected:
  sarno::Res Build(const std::string& name, const std::string& class_name,
                   const std::string& params) {
    auto def = FromText<sarno::ResourceDef>("params {" + params + "}");
    def.set_name(name);
    def.set_classname(class_name);
    return sarno::BuildResource(def, {folder_.path()}, &manager_);
  }

  sarno::Res BuildFromFile(const std::string& name, const std::string& class_name,
                           const std::string& bytes) {
    folder_.Write(name, bytes);
    return Build(name, class_name, "[speech.tts.DataSourceParams.id] { path: '" + name + "' }");
  }

  TempFolder folder_;
  sarno::ResourceManager manager_;
};

TEST_F(EngineResources, MessageFilesLoadAsBinaryOrText) {
  constexpr char kText[] = "wavegen { output_gain: 2 }";
  for (const auto& [name, bytes] :
       {std::pair<std::string, std::string>("text", kText),
        {"binary", FromText<EngineConfig>(kText).SerializeAsString()}}) {
    const EngineConfig* config = nullptr;
    ASSERT_THAT(BuildFromFile(name, "EngineConfig", bytes), IsOk());
    ASSERT_THAT(manager_.GetResource(name, &config), IsOk());
    EXPECT_THAT(*config, EqualsText(kText));
  }
}

// The process-wide overrides change every engine configuration that loads while they are set.
TEST_F(EngineResources, EngineConfigurationsTakeTheProcessWideOverrides) {
  struct Case {
    const char* text;
    int32_t num_search_units;
    const char* loaded;  // Null when the load fails.
  };
  const Case cases[] = {
      {"", -1, "wavegen { output_gain: 2 }"},
      {"wavegen { output_gain: 3 } vocoder { }", -1, "wavegen { output_gain: 3 } vocoder { }"},
      {"", 0, "wavegen { output_gain: 2 } unit_selection { preselection { num_search_units: 0 } }"},
      {"unit_selection { preselection { num_search_units: 7 } }", 50,
       "wavegen { output_gain: 2 } unit_selection { preselection { num_search_units: 50 } }"},
      {"no_such_field: 1", 50, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EngineOverrides() = {c.text, c.num_search_units};
    const std::string name = "config" + std::to_string(n++);
    const sarno::Res built = BuildFromFile(name, "EngineConfig", "wavegen { output_gain: 2 }");
    EngineOverrides() = {};
    if (c.loaded == nullptr) {
      EXPECT_THAT(built, FailsWith(sarno::kStatusInvalidParams,
                                   "Could not merge engine overrides into engine config."));
      continue;
    }
    const EngineConfig* config = nullptr;
    ASSERT_THAT(built, IsOk());
    ASSERT_THAT(manager_.GetResource(name, &config), IsOk());
    EXPECT_THAT(*config, EqualsText(c.loaded));
  }
}

TEST_F(EngineResources, EveryLoaderIsRegisteredAndRefusesAnotherFormat) {
  for (const char* name : {"AcousticFrameConfig", "ClassificationModel", "CompactRankerModel",
                           "EngineConfig", "SerializeSpec", "VoiceMod"}) {
    EXPECT_THAT(BuildFromFile(name, name, "no message"), HasCode(sarno::kStatusInvalidParams));
  }
}

TEST_F(EngineResources, VoiceParamsAreACopyOfTheirParameters) {
  auto params = FromText<VoiceParams>("region: 'old'");
  EXPECT_THAT(Build("voice_params", "VoiceParams", ""),
              FailsWith(sarno::kStatusInvalidParams, "Expected VoiceParams proto!"));
  EXPECT_FALSE(GetVoiceParams(manager_, &params));
  EXPECT_THAT(params, EqualsText(""));

  EXPECT_THAT(Build("voice_params", "VoiceParams", "[speech.tts.VoiceParams.id] { speaker: 'a' }"),
              IsOk());
  EXPECT_TRUE(GetVoiceParams(manager_, &params));
  EXPECT_THAT(params, EqualsText("speaker: 'a'"));
}

}  // namespace
}  // namespace speech::tts
