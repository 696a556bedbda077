// The engine's resources that are plain message files.

#include "vocalis/engine/resources/message_resource_builder.h"
#include "vocalis/schemas/acoustics/acoustic_frame_config.pb.h"
#include "vocalis/schemas/features/ranker_model.pb.h"
#include "vocalis/schemas/markup/voice_mod.pb.h"
#include "vocalis/schemas/pronounce/variant_model.pb.h"
#include "vocalis/schemas/textnorm/serialization_spec.pb.h"

namespace speech::tts {

using AcousticFrameConfigResourceBuilder = MessageResourceBuilder<AcousticFrameConfig>;
using ClassificationModelResourceBuilder = MessageResourceBuilder<ClassificationModel>;
using CompactRankerModelResourceBuilder = MessageResourceBuilder<CompactRankerModel>;
using SerializeSpecResourceBuilder = MessageResourceBuilder<SerializeSpec>;
using VoiceModResourceBuilder = MessageResourceBuilder<VoiceMod>;

REGISTER_CLASS(AcousticFrameConfigResourceBuilder);
REGISTER_CLASS(ClassificationModelResourceBuilder);
REGISTER_CLASS(CompactRankerModelResourceBuilder);
REGISTER_CLASS(SerializeSpecResourceBuilder);
REGISTER_CLASS(VoiceModResourceBuilder);

}  // namespace speech::tts
