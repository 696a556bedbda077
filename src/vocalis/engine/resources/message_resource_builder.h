// The builder of a resource that is one message file, binary or text, stored as it is read. A
// definition names it by the message's own name:
//
//   using VoiceModResourceBuilder = MessageResourceBuilder<VoiceMod>;
//   REGISTER_CLASS(VoiceModResourceBuilder);
#pragma once

#include "vocalis/framework/resources/builder_templates.h"

namespace speech::tts {

template <typename Message>
class MessageResourceBuilder : public ProtoResourceBuilder<ProtoResource<Message>> {
 public:
  MessageResourceBuilder() : MessageResourceBuilder::ProtoResourceBuilder(Name()) {}

 private:
  static std::string Name() { return Message::descriptor()->name(); }
};

}  // namespace speech::tts
