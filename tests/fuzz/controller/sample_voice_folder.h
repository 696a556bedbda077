// The sample HMM voice, written once into a folder of its own for the controller and pipeline
// targets, which speak with it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"

namespace fuzz {

// The folder, made on the first call and removed when the process ends.
inline const std::string& SampleVoiceFolder() {
  struct Folder {
    Folder() {
      std::string pattern = "/tmp/fuzz_voice_XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      path = pattern;
      samples::WriteHmmVoice(path, "hmm");
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
  };
  static const Folder kFolder;
  return kFolder.path;
}

}  // namespace fuzz
