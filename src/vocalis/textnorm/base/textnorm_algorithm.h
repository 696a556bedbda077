// The root of every text-normalisation and pronunciation step. A step is built and set up once by
// its resource builder, then asked by its stream to process one utterance at a time; after set-up
// it is only read, so one instance serves every pipeline of a voice.
#pragma once

#include <string>
#include <utility>

namespace speech::tts {

class TextnormAlgorithm {
 public:
  virtual ~TextnormAlgorithm() = default;

  // The component name under which the step writes diagnostics.
  const std::string& name() const { return name_; }

 protected:
  explicit TextnormAlgorithm(std::string name) : name_(std::move(name)) {}

 private:
  const std::string name_;
};

}  // namespace speech::tts
