// Small operations on the events that a pipeline ends in.
#pragma once

#include <cstdint>

#include "vocalis/schemas/controller/tts_controller_event.pb.h"

namespace speech::tts {

// The wall clock, in milliseconds since the epoch. When it cannot be read, both give false and
// change nothing.
bool GetTimestamp(int64_t* milliseconds);
bool SetEventTimestamp(TtsControllerEvent* event);

// The id of the event's `output` or, without one, of its `utterance`. A failure is logged and gives
// the id 0.
bool GetUtteranceId(const TtsControllerEvent& event, uint64_t* id);

}  // namespace speech::tts
