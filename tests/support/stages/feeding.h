// Runs one stage outside a pipeline.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/messages/messages.h"
#include "vocalis/framework/streams/generic_streams.h"

namespace test_support {

// Connects a source that gives the messages, written as text, and then ends.
template <typename Message>
void Feed(sarno::InputStream* stage, const std::vector<std::string>& texts) {
  const auto source = std::make_shared<sarno::DataQueueStream>();
  for (const std::string& text : texts) {
    source->Push(sarno::WrapMessage(std::make_unique<Message>(FromText<Message>(text))));
  }
  source->Close();
  CHECK(stage->Connect(source).ok());
}

// The stage's next message. A failed read fails the test and gives an empty one.
template <typename Message>
Message Next(sarno::InputStream* stage) {
  sarno::MessagePtr message;
  EXPECT_THAT(stage->Read(&message), IsOk());
  const Message* result = sarno::UnwrapMessage<Message>(message);
  EXPECT_NE(result, nullptr);
  return result != nullptr ? *result : Message();
}

// The status of the stage's next read.
inline sarno::Res NextStatus(sarno::InputStream* stage) {
  sarno::MessagePtr message;
  return stage->Read(&message);
}

}  // namespace test_support
