// The sample HMM voice, written once into a folder of its own for the controller and pipeline
// targets, which speak with it.
#pragma once

#include <cstdlib>
#include <string>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"

namespace fuzz {

// The folder, made on the first call and kept until the process ends.
inline const std::string& SampleVoiceFolder() {
  static const std::string* const kFolder = [] {
    std::string pattern = "/tmp/fuzz_voice_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    samples::WriteHmmVoice(pattern, "hmm");
    return new std::string(pattern);
  }();
  return *kFolder;
}

}  // namespace fuzz
