#include "pictor/face_toolkit/ert/error.h"

#include <atomic>

#include "base/logging.h"

namespace pictor {
namespace {

constexpr size_t kMaxWarningLength = 1023;

std::atomic<ert_MessageHandler> messageHandler = nullptr;

}  // namespace

ert_Error::ert_Error(Named name, const char* format, std::initializer_list<ert_FormatArg> args)
    : classNameE(name.className), messageE(name.className + (' ' + ert_formatList(format, args))) {}

const char* ert_Error::what() const noexcept { return message(); }

ert_MessageHandler ert_setMessageHandler(ert_MessageHandler handler) {
  return messageHandler.exchange(handler);
}

void ert_printText(std::string text) {
  if (text.size() > kMaxWarningLength) text.resize(kMaxWarningLength);
  if (const ert_MessageHandler handler = messageHandler.load()) {
    handler(text.c_str());
  } else {
    LOG(WARNING) << text;
  }
}

}  // namespace pictor
