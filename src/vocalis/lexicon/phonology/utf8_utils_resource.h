// The resource "Utf8UtilsResource": the language for which the text stages treat letters and case.
#pragma once

#include <string>
#include <utility>

namespace speech::tts {

class Utf8UtilsResource {
 public:
  explicit Utf8UtilsResource(std::string language) : language_(std::move(language)) {}

  // That of the phonology which the definition names.
  const std::string& language() const { return language_; }

 private:
  const std::string language_;
};

}  // namespace speech::tts
