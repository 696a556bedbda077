// The last stage of a pipeline, which makes one controller event of each utterance or chunk. There
// is one for each form of utterance; a definition names it by its class.

#include <memory>

#include "vocalis/engine/stages/events.h"
#include "vocalis/engine/utterance/fenra2_utterance_converter.h"
#include "vocalis/framework/streams/proto_input_stream.h"
#include "vocalis/schemas/controller/session_params.pb.h"
#include "vocalis/schemas/controller/utterance_to_event_params.pb.h"

namespace speech::tts {
namespace {

using sarno::Res;

template <typename In>
class EventStream : public ProtoInputStream<In, TtsControllerEvent> {
 public:
  Res Init(const sarno::Params& params) override {
    event_type_ = params.GetExtension(UtteranceToEventParams::id).event_type();
    return Res();
  }

 protected:
  // An event of the configured type, stamped with the time.
  std::unique_ptr<TtsControllerEvent> NewEvent() const {
    auto event = std::make_unique<TtsControllerEvent>();
    event->set_event_type(event_type_);
    SetEventTimestamp(event.get());
    return event;
  }

 private:
  TtsControllerEventType event_type_ = TTS_EVENT_SIGNAL;
};

TtsControllerEventType EventTypeOfChunk(const StreamingInfo& info) {
  switch (info.state()) {
    case StreamingInfo::STATE_INITIAL:
      return TTS_EVENT_PRONUNCIATIONS_READY;
    case StreamingInfo::STATE_IN_PROGRESS:
      return TTS_EVENT_AUDIO_BUFFER_READY;
    case StreamingInfo::STATE_COMPLETED:
      return TTS_EVENT_AUDIO_FINISHED;
    default:
      return TTS_EVENT_SIGNAL;
  }
}

// The event carries the audio apart from the utterance, and the type that fits a chunk's state.
class UtteranceToEventStream : public EventStream<Utterance> {
 public:
  Res Init(const sarno::Params& params) override {
    also_output_fenra2_utterance_ =
        !params.HasExtension(SessionParams::id) ||
        params.GetExtension(SessionParams::id).also_output_fenra2_utterance();
    return EventStream::Init(params);
  }

 protected:
  std::unique_ptr<TtsControllerEvent> Convert(const Utterance& utterance) override {
    std::unique_ptr<TtsControllerEvent> event = NewEvent();
    if (utterance.has_streaming_info() && event->event_type() != TTS_EVENT_PRONUNCIATIONS_READY) {
      event->set_event_type(EventTypeOfChunk(utterance.streaming_info()));
    }
    *event->mutable_output() = utterance;
    if (utterance.has_audio()) event->set_allocated_audio(event->mutable_output()->release_audio());

    if (also_output_fenra2_utterance_) {
      const Specification::Type type =
          utterance.has_unit_selection_data() ? Specification::UNIT_SELECTION : Specification::NONE;
      // A failed conversion leaves only the converter's own lines in the log; the read then fails.
      if (!ConvertToFenra2Utterance(utterance, event->mutable_utterance(), type)) return nullptr;
    }
    return event;
  }

 private:
  bool also_output_fenra2_utterance_ = false;
};

class Fenra2UtteranceToEventStream : public EventStream<fenra::UtteranceP> {
 protected:
  std::unique_ptr<TtsControllerEvent> Convert(const fenra::UtteranceP& utterance) override {
    std::unique_ptr<TtsControllerEvent> event = NewEvent();
    *event->mutable_utterance() = utterance;
    return event;
  }
};

REGISTER_CLASS(UtteranceToEventStream);
REGISTER_CLASS(Fenra2UtteranceToEventStream);

}  // namespace
}  // namespace speech::tts
