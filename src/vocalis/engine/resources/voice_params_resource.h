// The description of a voice. A resource of the class "VoiceParams" is a copy of its own
// parameters.
#pragma once

#include "vocalis/framework/resources/resource_manager.h"
#include "vocalis/schemas/params/voice_params.pb.h"

namespace speech::tts {

// Copies the resource named "voice_params". Without one it gives false and clears `params`.
bool GetVoiceParams(const sarno::ResourceManager& manager, VoiceParams* params);

}  // namespace speech::tts
