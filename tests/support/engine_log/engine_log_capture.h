// Collects what the synthesis engine logs while it lives. One at a time, on one thread.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {

class EngineLogCapture {
 public:
  EngineLogCapture() {
    text_.clear();
    levels_.clear();
    SetFenraLogCallback([](int level, const char*, const char* text) {
      text_.append(text) += '\n';
      levels_.emplace_back(level, text);
    });
  }
  ~EngineLogCapture() { SetFenraLogCallback(nullptr); }
  EngineLogCapture(const EngineLogCapture&) = delete;
  EngineLogCapture& operator=(const EngineLogCapture&) = delete;

  // The lines written since the last call.
  std::string Take() {
    levels_.clear();
    return std::exchange(text_, {});
  }

  // The level of the first line since the last Take that holds the text, or -1.
  int LevelOf(std::string_view text) const {
    for (const auto& [level, line] : levels_) {
      if (line.find(text) != std::string::npos) return level;
    }
    return -1;
  }

 private:
  static inline std::string text_;
  static inline std::vector<std::pair<int, std::string>> levels_;
};

// Runs `statement` with the engine log written to stderr, where a death test looks for the line
// that ended the process: EXPECT_DEATH(LoggingToStderr([&] { map.Get("x"); }), "'x' not defined!").
template <typename Statement>
void LoggingToStderr(Statement statement) {
  SetFenraLogCallback(
      [](int, const char*, const char* text) { std::fprintf(stderr, "%s\n", text); });
  statement();
}

}  // namespace speech::fenra
