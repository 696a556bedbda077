// Pipeline definitions, in either encoding, as the controller loads them with the sample voice's
// folder as its data path: every resource built, every stream connected.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/controller/sample_voice_folder.h"
#include "vocalis/engine/controller/tts_controller.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/resources/proto_files.h"

// The voice's folder takes seconds to write, more on a busy machine: it is written before the first
// input, so that its time limit holds for the input's own work.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  speech::fenra::SetFenraLogCallback([](int, const char*, const char*) {});
  fuzz::SampleVoiceFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  speech::fenra::SetFenraLogCallback([](int, const char*, const char*) {});
  sarno::PipelineDef definition;
  if (!speech::tts::ParseBinaryOrText(std::string(reinterpret_cast<const char*>(data), size),
                                      &definition)) {
    return 0;
  }
  speech::tts::TtsController controller;
  controller.Init(definition, fuzz::SampleVoiceFolder());
  return 0;
}
