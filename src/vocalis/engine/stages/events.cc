#include "vocalis/engine/stages/events.h"

#include <sys/time.h>

#include "vocalis/framework/log/require.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/controller/utils/utils"

namespace speech::tts {

bool GetTimestamp(int64_t* milliseconds) {
  timeval now;
  if (gettimeofday(&now, nullptr) != 0) return false;
  *milliseconds = int64_t{now.tv_sec} * 1000 + now.tv_usec / 1000;
  return true;
}

bool SetEventTimestamp(TtsControllerEvent* event) {
  int64_t milliseconds = 0;
  if (!GetTimestamp(&milliseconds)) return false;
  event->set_timestamp(milliseconds);
  return true;
}

bool GetUtteranceId(const TtsControllerEvent& event, uint64_t* id) {
  *id = 0;
  if (event.has_output()) {
    REQUIRE(event.output().has_id());
    *id = event.output().id();
    return true;
  }
  if (event.has_utterance()) {
    REQUIRE(event.utterance().has_id());
    *id = static_cast<uint64_t>(event.utterance().id());
    return true;
  }
  LOG(ERROR) << "Failed to find valid utterance ID!";
  return false;
}

}  // namespace speech::tts
