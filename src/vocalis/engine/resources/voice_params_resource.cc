#include "vocalis/engine/resources/voice_params_resource.h"

#include <memory>

#include "vocalis/framework/resources/builder_templates.h"

namespace speech::tts {
namespace {

using sarno::Res;

Res CopyVoiceParams(const sarno::Params& params, const sarno::DataPaths&,
                    std::unique_ptr<VoiceParams>* out) {
  if (!params.HasExtension(VoiceParams::id)) {
    return Res(sarno::kStatusInvalidParams, "Expected VoiceParams proto!");
  }
  *out = std::make_unique<VoiceParams>(params.GetExtension(VoiceParams::id));
  return Res();
}

struct VoiceParamsResourceBuilder : sarno::ResourceBuilderBase<VoiceParams> {
  VoiceParamsResourceBuilder() : ResourceBuilderBase("VoiceParams", CopyVoiceParams) {}
};

REGISTER_CLASS(VoiceParamsResourceBuilder);

}  // namespace

bool GetVoiceParams(const sarno::ResourceManager& manager, VoiceParams* params) {
  params->Clear();
  const VoiceParams* stored = nullptr;
  if (manager.GetResource("voice_params", &stored).is_error()) return false;
  *params = *stored;
  return true;
}

}  // namespace speech::tts
