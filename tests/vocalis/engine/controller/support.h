// Definitions, sentences and a listener for the tests of the controller and its runners.
#pragma once

#include <string>
#include <vector>

#include "platform/android/host_log.h"
#include "tests/support/messages/messages.h"
#include "vocalis/engine/controller/async_pipeline_runner.h"

namespace speech::tts {

// One stage of the class before the event stream, and whatever else `more` defines.
inline sarno::PipelineDef Through(const std::string& class_name, const std::string& more = "") {
  auto definition = test_support::FromText<sarno::PipelineDef>(R"(
    stream { name: "input" params { [speech.tts.ResourceReferenceParams.id] {} } }
    stream { name: "controller_events" classname: "UtteranceToEventStream" }
    connect { from: "input" to: "controller_events" })" + more);
  definition.mutable_stream(0)->set_classname(class_name);
  return definition;
}

inline Sentence Saying(const std::string& text) {
  Sentence sentence;
  sentence.add_say()->set_text(text);
  return sentence;
}

inline SessionParams Session(const std::string& text = "") {
  return test_support::FromText<SessionParams>(text);
}

// Keeps each event as "<type>:<samples>", the samples as the bytes that BytesAsSamplesStream spoke.
struct Transcript : TtsControllerEventListener {
  void HandleEvent(const TtsControllerEvent& event) override {
    lines.push_back(std::to_string(event.event_type()) + ":");
    const std::string& samples = event.audio().samples();
    for (size_t i = 0; i < samples.size(); i += 2) lines.back() += samples[i];
  }

  std::vector<std::string> lines;
};

}  // namespace speech::tts

// Expects the expression to be false or null, and to log the text.
#define EXPECT_FAILS(expression, text)         \
  do {                                         \
    const host::LogCapture log;                \
    EXPECT_FALSE(expression);                  \
    EXPECT_TRUE(log.Contains(text)) << (text); \
  } while (false)
