// Collects what the synthesis engine logs while it lives. One at a time, on one thread.
#pragma once

#include <string>
#include <utility>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {

class EngineLogCapture {
 public:
  EngineLogCapture() {
    text_.clear();
    SetFenraLogCallback([](int, const char*, const char* text) { text_.append(text) += '\n'; });
  }
  ~EngineLogCapture() { SetFenraLogCallback(nullptr); }
  EngineLogCapture(const EngineLogCapture&) = delete;
  EngineLogCapture& operator=(const EngineLogCapture&) = delete;

  // The lines written since the last call.
  std::string Take() { return std::exchange(text_, {}); }

 private:
  static inline std::string text_;
};

}  // namespace speech::fenra
