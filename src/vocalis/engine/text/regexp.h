// A regular expression that may be absent, compiled as the engine's data expects: UTF-8, with the
// longest match preferred. One thread initialises it; any number may then use it.
#pragma once

#include <memory>
#include <string_view>

namespace re2 {
class RE2;
}

namespace speech::tts {

class RegExp {
 public:
  RegExp();
  ~RegExp();
  RegExp(RegExp&&);
  RegExp& operator=(RegExp&&);

  // Replaces the expression. A pattern that does not compile is logged, and leaves none.
  bool Init(std::string_view pattern);
  void Reset();

  bool IsValid() const { return expression_ != nullptr; }

  // Whether the whole text matches; false without an expression.
  bool Matches(std::string_view text) const;

  // The number of capturing groups; -1 without an expression.
  int group_count() const;

  // For searching, capturing and replacing. Only when valid.
  const re2::RE2& expression() const { return *expression_; }

 private:
  std::unique_ptr<re2::RE2> expression_;
};

}  // namespace speech::tts
