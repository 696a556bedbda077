// Shorthands for tests of the speech library: messages written as text, and matchers for messages
// and for a sarno::Res.
#pragma once

#include <gmock/gmock.h>
#include <google/protobuf/text_format.h>

#include <string>

#include "base/logging.h"

namespace test_support {

template <typename Message>
Message FromText(const std::string& text) {
  Message message;
  CHECK(google::protobuf::TextFormat::ParseFromString(text, &message));
  return message;
}

// The message has just the fields that the text sets, with those values.
MATCHER_P(EqualsText, text, "") {
  *result_listener << "which is " << arg.ShortDebugString();
  return arg.DebugString() == FromText<std::decay_t<decltype(arg)>>(text).DebugString();
}

MATCHER(IsOk, "") { return arg.code() == 0; }
MATCHER_P(HasCode, code, "") { return arg.code() == code; }
MATCHER_P2(FailsWith, code, message, "") { return arg.code() == code && arg.message() == message; }

}  // namespace test_support
