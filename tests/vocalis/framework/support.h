// Shorthands shared by the framework's tests.
#pragma once

#include <gmock/gmock.h>
#include <google/protobuf/text_format.h>

#include <string>

#include "base/logging.h"
#include "vocalis/framework/status.h"

namespace sarno {

template <typename Message>
Message FromText(const std::string& text) {
  Message message;
  CHECK(google::protobuf::TextFormat::ParseFromString(text, &message));
  return message;
}

MATCHER(IsOk, "") { return arg.code() == 0; }
MATCHER_P(HasCode, code, "") { return arg.code() == code; }
MATCHER_P2(FailsWith, code, message, "") { return arg.code() == code && arg.message() == message; }

}  // namespace sarno
